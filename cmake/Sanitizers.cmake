# TI_SANITIZE=ON builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer (see README for the runtime options the JVM needs).
option(TI_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
if(TI_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
