#!/bin/bash
# The installed AppStream file is valid on its own and together with the
# installed desktop entry, and its screenshot is the README's.
# usage: metainfo.sh STAGE_DIR SOURCE_DIR
set -euo pipefail
stage=$1 source=$2
metainfo=$stage/usr/share/metainfo/org.example.tarvik.metainfo.xml

# --strict fails on warnings and infos too, --pedantic adds the pedantic
# hints; --no-net because the tests run offline (the screenshot's web
# address is checked below instead).
appstreamcli validate --no-net --strict --pedantic "$metainfo"
appstreamcli validate-tree --no-net --strict "$stage/usr"

url=$(sed -n 's:.*<image>\(.*\)</image>.*:\1:p' "$metainfo")
if [ -z "$url" ]; then
    echo "the AppStream file names no screenshot"
    exit 1
fi
# Markdown pictures in the README: ![text](path)
readme_pictures=$(grep -o '!\[[^]]*\]([^)]*)' "$source/README.md" | sed 's/.*(\(.*\))/\1/' || true)
if [ -z "$readme_pictures" ]; then
    echo "the README shows no screenshot"
    exit 1
fi
for picture in $readme_pictures; do
    if [[ $url == */"$picture" ]]; then
        if [ -f "$source/$picture" ]; then
            exit 0
        fi
        echo "the README's screenshot $picture is not in the repository"
        exit 1
    fi
done
echo "the AppStream screenshot $url is none of the README's pictures: $readme_pictures"
exit 1
