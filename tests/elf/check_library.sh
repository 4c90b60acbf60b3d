#!/usr/bin/env bash
# Checks the built library as a device loader sees it:
#  - its dynamic symbol table defines only the module's external interfaces;
#  - its .init_array holds no entry of ours (only the C runtime's frame_dummy);
#  - every LOAD segment is aligned for 16 KB pages.
set -uo pipefail
lib="$1"
status=0
fail() { echo "FAIL: $*"; status=1; }

[ -f "$lib" ] || { echo "FAIL: no library at $lib"; exit 1; }

allowed='^(Java_com_velmora_ti_datacapture_core_TiModuleBootstrap_nativeBootstrap'
allowed+='|titanium::bindings::TiModuleBindings::lookupGeneratedInit\(char const\*, unsigned int\)'
allowed+='|com::velmora::ti::datacapture::core::VelmoraTitaniumDataCaptureCoreModule::[A-Za-z_]+(\(.*\))?'
allowed+='|com::velmora::ti::datacapture::core::velmoratitaniumdatacapturecore::TitaniumDataCaptureViewProxy::[A-Za-z_]+(\(.*\))?)$'

exported="$(nm -D --defined-only -C "$lib" | awk '{ $1=""; $2=""; sub(/^  /, ""); print }')"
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

# .init_array: each 8-byte entry must be the C runtime's frame_dummy.
read -r init_addr init_size < <(readelf -SW "$lib" | awk '$2==".init_array" { print $4, $6 }')
if [ -n "${init_addr:-}" ]; then
  entries="$(objdump -s -j .init_array "$lib" | awk '/^ [0-9a-f]+ /{ for (i=2;i<=5;i++) if (length($i) == 8 && $i ~ /^[0-9a-f]+$/) print $i }' | paste -d' ' - - )"
  while read -r lo hi; do
    [ -z "${lo:-}" ] && continue
    # little-endian 64-bit address from two 32-bit words
    le() { echo "$1" | sed -E 's/(..)(..)(..)(..)/\4\3\2\1/'; }
    addr=$(printf '%x' $(( 0x$(le "$hi")$(le "$lo") )))
    name="$(nm "$lib" | awk -v a="$addr" '{ sub(/^0+/, "", $1) } $1==a { print $3 }' | head -1)"
    [ "$name" = "frame_dummy" ] || fail ".init_array entry 0x$addr (${name:-unknown}) is not the C runtime's"
  done <<<"$entries"
fi

while read -r align; do
  [ "$align" = "0x4000" ] || [ $((align)) -ge 16384 ] || fail "LOAD segment aligned to $align, not 16 KB"
done < <(readelf -lW "$lib" | awk '$1=="LOAD" { print $NF }')

[ $status = 0 ] && echo "library checks passed: $(wc -l <<<"$exported") exports, 16 KB LOAD alignment, no initialisers of ours"
exit $status
