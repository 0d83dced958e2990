# Sourced by tools/package.sh and tools/release.sh: archives that come out
# byte for byte the same from the same files, wherever and whenever they
# are made. Needs SOURCE_DATE_EPOCH (the time every file is given).

# Every file and directory under DIR given the release's time, and modes
# that do not depend on the umask: 0755 for directories and programs,
# 0644 for the rest.
normalise_tree() {  # DIR
  find "$1" -type d -exec chmod 0755 {} +
  find "$1" -type f -perm /u+x -exec chmod 0755 {} +
  find "$1" -type f ! -perm /u+x -exec chmod 0644 {} +
  find "$1" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
}

# DIR/TOP as OUT.tar.gz: names sorted, owned by root, gzip without name or time.
tar_gz() {  # DIR TOP OUT
  normalise_tree "$1/$2"
  tar -C "$1" --sort=name --format=gnu --owner=0 --group=0 --numeric-owner \
    --mtime="@$SOURCE_DATE_EPOCH" -cf - "$2" | gzip -9n >"$3"
}

# Everything under DIR as the zip OUT, with DIR's entries at its top: names
# sorted, no Unix owners or extra times, times in UTC.
zip_tree() {  # DIR OUT
  normalise_tree "$1"
  local out
  out=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
  rm -f "$out"
  (cd "$1" && find . -mindepth 1 | sed 's|^\./||' | LC_ALL=C sort |
    TZ=UTC zip -q -X -9 -D -@ "$out")
}

# A CRLF text file from a LF one, for DOS and Windows.
crlf() {  # IN OUT
  sed 's/\r$//; s/$/\r/' "$1" >"$2"
}
