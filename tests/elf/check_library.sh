#!/usr/bin/env bash
# Checks the built library as a device loader sees it:
#  - its dynamic symbol table defines only the module's external interfaces;
#  - its .init_array holds no entry of ours (only the C runtime's frame_dummy);
#  - every LOAD segment is aligned for 16 KB pages;
#  - no dynamic relocation names one of its own exports: the link binds those
#    references itself (-Bsymbolic), so the loader looks up only what the
#    runtime, V8 and the C and C++ libraries define.
# Reads any ELF the build makes (x86-64, arm64, 32-bit ARM) with LLVM's tools.
# Usage: check_library.sh LIBRARY [--initialisers-only]
set -uo pipefail
lib="$1"
only_initialisers="${2:-}"
status=0
fail() { echo "FAIL: $*"; status=1; }

tool() {  # tool NAME: LLVM's NAME, versioned or not
  local candidate
  for candidate in "$1-14" "$1"; do
    command -v "$candidate" >/dev/null && { echo "$candidate"; return; }
  done
  echo "FAIL: $1 (from llvm-14) is not installed: run tools/setup" >&2
  exit 1
}
nm="$(tool llvm-nm)"
readelf="$(tool llvm-readelf)"

[ -f "$lib" ] || { echo "FAIL: no library at $lib"; exit 1; }

if [ -z "$only_initialisers" ]; then
  allowed='^(Java_com_velmora_ti_datacapture_core_TiModuleBootstrap_nativeBootstrap'
  allowed+='|titanium::bindings::TiModuleBindings::lookupGeneratedInit\(char const\*, unsigned int\)'
  allowed+='|com::velmora::ti::datacapture::core::VelmoraTitaniumDataCaptureCoreModule::[A-Za-z_]+(\(.*\))?'
  allowed+='|com::velmora::ti::datacapture::core::velmoratitaniumdatacapturecore::TitaniumDataCaptureViewProxy::[A-Za-z_]+(\(.*\))?)$'

  exported="$("$nm" -D --defined-only -C "$lib" | awk '{ $1=""; $2=""; sub(/^  /, ""); print }')"
  [ -n "$exported" ] || fail "nm -D shows no defined symbols"
  while IFS= read -r symbol; do
    [ -z "$symbol" ] && continue
    if ! [[ "$symbol" =~ $allowed ]]; then fail "unexpected export: $symbol"; fi
  done <<<"$exported"
  for required in \
      Java_com_velmora_ti_datacapture_core_TiModuleBootstrap_nativeBootstrap \
      'titanium::bindings::TiModuleBindings::lookupGeneratedInit(char const*, unsigned int)' \
      'com::velmora::ti::datacapture::core::VelmoraTitaniumDataCaptureCoreModule::bindProxy(v8::Local<v8::Object>, v8::Local<v8::Context>)' \
      'com::velmora::ti::datacapture::core::VelmoraTitaniumDataCaptureCoreModule::moduleInstance' \
      'com::velmora::ti::datacapture::core::VelmoraTitaniumDataCaptureCoreModule::selectZoomLevel(v8::FunctionCallbackInfo<v8::Value> const&)' \
      'com::velmora::ti::datacapture::core::velmoratitaniumdatacapturecore::TitaniumDataCaptureViewProxy::bindProxy(v8::Local<v8::Object>, v8::Local<v8::Context>)' \
      'com::velmora::ti::datacapture::core::velmoratitaniumdatacapturecore::TitaniumDataCaptureViewProxy::javaClass'; do
    grep -qxF "$required" <<<"$exported" || fail "missing export: $required"
  done
fi

# .init_array: every slot must hold the C runtime's frame_dummy. In a shared
# library a slot's value is what the loader writes there: the addend of a
# RELATIVE relocation at the slot (RELA, as x86-64 and arm64 use), the value
# stored in the slot otherwise (REL, as 32-bit ARM uses), or the symbol an
# absolute relocation names.
word_size=8
header="$("$readelf" -h "$lib")"
grep -q 'Class:[[:space:]]*ELF32' <<<"$header" && word_size=4
read -r init_addr init_size < <("$readelf" -SW "$lib" |
  awk '{ for (i = 1; i < NF; i++) if ($i == ".init_array") { print $(i+2), $(i+4); exit } }')
initialisers=0
if [ -n "${init_addr:-}" ]; then
  # Stored words, little-endian, as one hex string.
  stored="$("$readelf" -x .init_array "$lib" |
    awk '/^ *0x[0-9a-f]+ / { for (i = 2; i <= 5; i++) if ($i ~ /^[0-9a-f]+$/ && length($i) <= 8) printf "%s", $i }')"
  relocations="$("$readelf" -r --wide "$lib")"
  # Symbols by address, without the ARM mapping symbols ($x, $d, $a, $t).
  symbols="$("$nm" "$lib" | awk '$3 !~ /^\$/ && NF == 3 { print $1, $3 }')"
  le_word() {  # le_word HEX: a little-endian byte string read as a number
    local hex="$1" out="" i
    for ((i = ${#hex} - 2; i >= 0; i -= 2)); do out+="${hex:i:2}"; done
    echo "$out"
  }
  for ((offset = 0; offset < 16#${init_size}; offset += word_size)); do
    initialisers=$((initialisers + 1))
    slot=$((16#${init_addr} + offset))
    slot_hex="$(printf '%x' "$slot")"
    relocation="$(awk -v s="$slot_hex" '{ o = $1; sub(/^0+/, "", o) } o == s { print; exit }' <<<"$relocations")"
    name=""
    if [[ "$relocation" == *RELATIVE* ]] && [ "$(awk '{ print NF }' <<<"$relocation")" -ge 4 ]; then
      target=$((16#$(awk '{ print $NF }' <<<"$relocation")))
    elif [ -n "$relocation" ] && [[ "$relocation" != *RELATIVE* ]]; then
      name="$(awk '{ print $5 }' <<<"$relocation")"
    else
      target=$((16#$(le_word "${stored:offset*2:word_size*2}")))
    fi
    if [ -z "$name" ]; then
      target=$((target & ~1))  # a Thumb function's address has bit 0 set
      name="$(awk -v a="$(printf '%x' "$target")" '{ v = $1; sub(/^0+/, "", v) } v == a { print $2; exit }' <<<"$symbols")"
      [ -n "$name" ] || name="unknown, at 0x$(printf '%x' "$target")"
    fi
    [ "$name" = "frame_dummy" ] || fail ".init_array slot 0x$slot_hex holds $name, not the C runtime's frame_dummy"
  done
fi

if [ -z "$only_initialisers" ]; then
  while read -r align; do
    [ $((align)) -ge 16384 ] || fail "LOAD segment aligned to $align, not 16 KB"
  done < <("$readelf" -lW "$lib" | awk '$1=="LOAD" { print $NF }')

  # Relocation lines that name a symbol: offset, info, type, value, name.
  referenced="$("$readelf" -r --wide "$lib" |
    awk 'NF >= 5 && $1 ~ /^[0-9a-f]+$/ && $5 !~ /^[0-9a-f]+$/ { sub(/@.*/, "", $5); print $5 }' | sort -u)"
  defined="$("$nm" -D --defined-only "$lib" | awk '{ sub(/@.*/, "", $3); print $3 }' | sort -u)"
  while IFS= read -r symbol; do
    [ -n "$symbol" ] && fail "a relocation binds at load to the library's own export $symbol"
  done < <(comm -12 <(echo "$referenced") <(echo "$defined"))
  bound_itself=", own exports bound at link time"
fi

if [ $status = 0 ]; then
  if [ -z "$only_initialisers" ]; then
    echo "library checks passed: $(wc -l <<<"$exported") exports, 16 KB LOAD alignment, $initialisers initialiser slot(s), none of ours${bound_itself:-}"
  else
    echo "initialiser check passed: $initialisers slot(s), none of ours"
  fi
fi
exit $status
