#!/usr/bin/env bash
# Packs the Windows build: a folder that runs where it is unpacked (the program, qw-watch, qw-propose,
# qw-schemes, the Qt libraries and plugins the program loads, mingw's runtime for them, a starter mavo.sdb),
# zipped, and a per-user installer made with NSIS. Every executable's imports are checked first: each must be
# a DLL of Windows itself or one shipped in the folder.
#
#   scripts/windows-package.sh BUILD PREFIXES DIST
set -euo pipefail
build=$1
prefixes=$2
dist=$3
here=$(cd "$(dirname "$0")/.." && pwd)
triple=x86_64-w64-mingw32
name=quillwatch-windows-x64
stage="$dist/$name"

qt=""
IFS=';' read -r -a folders <<<"$prefixes"
for folder in "${folders[@]}"; do
  [ -f "$folder/bin/Qt6Core.dll" ] && qt=$folder
done
[ -n "$qt" ] || { echo "windows-package: no Qt for Windows among the libraries" >&2; exit 1; }

rm -rf "$stage" && mkdir -p "$stage/platforms" "$stage/styles" "$stage/imageformats"
for program in quillwatch qw-watch qw-propose qw-schemes; do
  cp "$build/bin/$program.exe" "$stage/" 2>/dev/null || cp "$build/tools/$program.exe" "$stage/"
done
cp "$qt"/bin/Qt6Core.dll "$qt"/bin/Qt6Gui.dll "$qt"/bin/Qt6Widgets.dll "$stage/"
cp "$qt/plugins/platforms/qwindows.dll" "$stage/platforms/"
cp "$qt"/plugins/styles/*.dll "$stage/styles/" 2>/dev/null || true
cp "$qt"/plugins/imageformats/qico.dll "$stage/imageformats/" 2>/dev/null || true
gcc_dir=$(dirname "$($triple-g++-posix -print-libgcc-file-name)")
cp "$gcc_dir/libstdc++-6.dll" "$gcc_dir/libgcc_s_seh-1.dll" /usr/$triple/lib/libwinpthread-1.dll "$stage/"
# Stripped one file at a time, each with its sections on page boundaries in the file, so that the system (and
# Wine) maps them from the file instead of copying them into memory whole: strip given several files at once
# wrote all but one with the default alignment, and Qt's and the runtime's libraries come with it.
find "$stage" \( -name '*.exe' -o -name '*.dll' \) -print0 |
  xargs -0 -n 1 $triple-objcopy --strip-unneeded --file-alignment 0x1000
python3 - "$here/src/storage/schema.sql" "$stage/mavo.sdb" <<'PY'
import sqlite3, sys
with open(sys.argv[1], encoding="utf-8") as f:
    schema = f.read()
db = sqlite3.connect(sys.argv[2])
db.executescript(schema)
db.close()
PY

# The DLLs every Windows 10 has; anything else must be in the folder.
system_dlls="advapi32 bcrypt comctl32 comdlg32 crypt32 d3d11 d3d9 dwmapi dwrite dxgi gdi32 imm32 iphlpapi kernel32
  msvcrt mpr netapi32 ntdll ole32 oleaut32 secur32 setupapi shcore shell32 shlwapi user32 userenv uxtheme version
  winmm ws2_32 wtsapi32 authz normaliz dnsapi winspool"
shipped=$(cd "$stage" && find . -name '*.dll' -printf '%f\n' | tr 'A-Z' 'a-z')
missing=0
while IFS= read -r -d '' file; do
  for dll in $($triple-objdump -p "$file" | sed -n 's/^\s*DLL Name: //p' | tr 'A-Z' 'a-z'); do
    base=${dll%.dll}
    case " $(echo $system_dlls) " in *" $base "*) continue ;; esac
    case $base in api-ms-win-*) continue ;; esac
    if ! grep -qx "$dll" <<<"$shipped"; then
      echo "windows-package: ${file#$stage/} needs $dll, which is neither Windows' own nor shipped" >&2
      missing=1
    fi
  done
done < <(find "$stage" \( -name '*.exe' -o -name '*.dll' \) -print0)
[ $missing = 0 ] || exit 1

rm -f "$dist/$name.zip"
(cd "$dist" && zip -qr "$name.zip" "$name")
makensis -V2 -DSTAGE="$(cd "$stage" && pwd)" -DOUTFILE="$(cd "$dist" && pwd)/$name-setup.exe" \
  "$here/packaging/windows/installer.nsi" >/dev/null
echo "windows-package: $dist/$name.zip and $dist/$name-setup.exe"
