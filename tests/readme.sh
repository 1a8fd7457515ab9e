#!/usr/bin/env bash
# Checks that the host which the README shows is the one that is built and run and, given a build folder, builds that
# host as the README says, against the build installed, runs it, and runs the shorter snippets.
# Usage: tests/readme.sh SOURCE_FOLDER [BUILD_FOLDER]
set -euo pipefail
cd "$1"
# A photograph from a camera, with its EXIF, from one of Debian's wallpapers.
photograph=/usr/share/wallpapers/Path/contents/images/2560x1600.jpg
# Prints the blocks of code of this kind, one after another.
blocks() { sed -n "/^\`\`\`$1\$/,/^\`\`\`\$/{//!p}" README.md; }
blocks c++ | diff examples/minimal_host.cpp -
[[ $# == 2 ]] || exit 0

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
blocks c++ >"$work/host.cpp"
blocks cmake >"$work/CMakeLists.txt"
# The README's commands run beside host.cpp, where build/release is the build that they install.
mkdir "$work/build"
ln -s "$(realpath "$2")" "$work/build/release"
commands=$(blocks sh | sed "s|\bPREFIX\b|$work/prefix|g")
(cd "$work" && bash -euo pipefail -c "$commands" >/dev/null)
# What the package tells of its folders reads as plain paths.
for variable in libdir:lib includedir:include; do
    said=$(PKG_CONFIG_PATH=$work/prefix/lib/pkgconfig pkg-config --variable="${variable%:*}" lumetra)
    [[ $said == "$work/prefix/${variable#*:}" ]] || { echo "pkg-config gives $said as ${variable%:*}" && false; }
done

# Each of the shorter snippets builds, as the body of a function in the host's file, against the installed package,
# and runs on a photograph, where RunSnippets.cpp checks what the README says of it. Their folders under /home/user
# become folders of the test's own.
{
    (cd "$work/prefix/include" && find . -name '*.h' -printf '#include <%P>\n')
    echo '#define main ReadmeHostMain'
    cat "$work/host.cpp"
    echo '#undef main'
    awk '/^```cpp$/ { print "[[maybe_unused]] void Snippet" ++n "([[maybe_unused]] const Ptr<ILumetra>& editor,"
                      print "    [[maybe_unused]] const Proc::SettingsEffectBlur& blur, [[maybe_unused]] Errors& errors)"
                      print "{"; inside = 1; next }
         inside && /^```$/ { print "}"; inside = 0; next }
         inside' README.md | sed "s|/home/user|$work/home|g"
    cat tests/readme/RunSnippets.cpp
} >"$work/snippets.cpp"
(cd "$work" && export PKG_CONFIG_PATH=$work/prefix/lib/pkgconfig &&
    c++ -std=c++20 -Wall -Werror snippets.cpp $(pkg-config --cflags --libs lumetra libglog) \
        -Wl,-rpath,"$work/prefix/lib" -o snippets)
mkdir -p "$work/home/Pictures"
cp "$photograph" "$work/photo.jpg"
"$work/snippets" "$work/photo.jpg" "$work/home"

for host in "$work/host" "$work/out/host"; do
    status=0
    (cd "$work" && "$host" missing.jpg) 2>"$work/error" || status=$?
    [[ $status == 1 && $(cat "$work/error") == "Cannot open missing.jpg: No such file or directory" ]] ||
        { cat "$work/error" && false; }
done
