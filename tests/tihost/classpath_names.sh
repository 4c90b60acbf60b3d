#!/usr/bin/env bash
# Class path names that ti-host's own calls find but the JVM cannot take:
# each is refused with the reason (exit 2) instead of being passed over while
# the bundled demo module runs; the same names where the JVM can take them
# bring the user's module. And the jars of "folder/*" in name order.
#   classpath_names.sh MODULE_DIR MODULE_JAR FIRST_JAR SECOND_JAR APP_SCRIPT [EMULATOR...] TI-HOST [OPTION...]
# MODULE_DIR (a class folder) and MODULE_JAR hold the example's module class
# (dataCaptureVersion custom-1.0); FIRST_JAR and SECOND_JAR two builds of a
# module class (first-by-name, second-by-name).
set -u
module_dir=$1 module_jar=$2 first_jar=$3 second_jar=$4 app=$5
shift 5
host_command=("$@")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# The module's class folder copied under names that differ in bytes only,
# and its jar under a name with ':'.
for name in "cp-é" "$(printf 'cp-\xff')"; do
  cp -R "$module_dir" "$work/$name" || { echo "FAILED: cannot copy $module_dir"; exit 1; }
done
mkdir "$work/colon-jars"
cp "$module_jar" "$work/colon-jars/probe:module.jar"

# case NAME LOCALE WORKDIR CLASSPATH STATUS EXPECTED [SCRIPT]: EXPECTED is a
# line of stderr (status 2) or of stdout (status 0), compared as it stands;
# SCRIPT is the app script when not given.
case_() {
  local name=$1 locale=$2 dir=$3 classpath=$4 status=$5 expected=$6 script=${7:-$app}
  local out="$work/$name.out" err="$work/$name.err" got
  (cd "$dir" && LC_ALL=$locale "${host_command[@]}" --classpath "$classpath" "$script" >"$out" 2>"$err")
  got=$?
  local stream=$out
  [ "$status" = 2 ] && stream=$err
  if [ "$got" != "$status" ] || ! grep -qxF -- "$expected" "$stream"; then
    echo "FAILED: $name: exit status $got (expected $status), expected the line: $expected"
    echo "--- stdout:"; cat "$out"; echo "--- stderr:"; cat "$err"
    failures=$((failures + 1))
  else
    echo "passed: $name"
  fi
}

ascii="the locale's character set (ANSI_X3.4-1968)"
utf8="the locale's character set (UTF-8)"
custom="dataCaptureVersion: custom-1.0"
case_ non_ascii_folder_in_c C "$work" "$work/cp-é" 2 \
  "ti-host: the class path entry '$work/cp-é' cannot be used: its name is not text in $ascii, so the JVM would not find it; rename it, or run under a locale whose character set holds the name."
case_ non_ascii_folder_in_utf8 C.UTF-8 "$work" "$work/cp-é" 0 "$custom"
case_ byte_ff_folder_in_utf8 C.UTF-8 "$work" "$work/$(printf 'cp-\xff')" 2 \
  "ti-host: the class path entry '$work/cp-\\xFF' cannot be used: its name is not text in $utf8, so the JVM would not find it; rename it, or run under a locale whose character set holds the name."
case_ byte_ff_jar_folder_in_utf8 C.UTF-8 "$work" "$work/$(printf 'cp-\xff')/*" 2 \
  "ti-host: the class path entry '$work/cp-\\xFF/*' cannot be used: its name is not text in $utf8, so the JVM would not find it; rename it, or run under a locale whose character set holds the name."
case_ colon_in_a_jar_name C.UTF-8 "$work" "$work/colon-jars/*" 2 \
  "ti-host: the jar '$work/colon-jars/probe:module.jar' of the class path entry '$work/colon-jars/*' cannot be used: the JVM would take the ':' in its name for a separator between two entries; rename it."
# A relative entry is as readable as the working folder it is taken from.
case_ relative_from_non_ascii_folder_in_c C "$work/cp-é" ../colon-jars 2 \
  "ti-host: the class path entry '../colon-jars' cannot be used: it is relative to the working folder '$work/cp-é', whose name is not text in $ascii, so the JVM would not find it; give it from / on."
case_ relative_from_non_ascii_folder_in_utf8 C.UTF-8 "$work/cp-é" . 0 "$custom"

# Two jars with the same class: the first by name wins, in a folder that
# lists them the other way round. A folder's order is the file system's
# (creation order, its reverse, a hash of the name), so name pairs and
# creation orders are tried until the folder lists the later name first.
ordered=
for try in $(seq 0 40); do
  dir="$work/order-$try"
  mkdir "$dir"
  early="m$try-a.jar" late="m$try-b.jar"
  if [ $((try % 2)) = 0 ]; then
    cp "$first_jar" "$dir/$early" && cp "$second_jar" "$dir/$late"
  else
    cp "$second_jar" "$dir/$late" && cp "$first_jar" "$dir/$early"
  fi
  listed=$(find "$dir" -mindepth 1 -maxdepth 1 -name '*.jar' -printf '%f\n' | head -n 1)
  if [ "$listed" = "$late" ]; then
    ordered=$dir
    break
  fi
done
if [ -z "$ordered" ]; then
  echo "FAILED: jars_in_name_order: no folder here lists its jars other than by name"
  failures=$((failures + 1))
else
  echo 'console.log("dataCaptureVersion: " + require("com.velmora.ti.datacapture.core").dataCaptureVersion);' >"$work/version.js"
  case_ jars_in_name_order C.UTF-8 "$work" "$ordered/*" 0 "dataCaptureVersion: first-by-name" "$work/version.js"
fi

[ "$failures" = 0 ] && echo "passed: all"
exit "$failures"
