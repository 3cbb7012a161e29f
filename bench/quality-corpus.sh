# Sourced by the benchmark scripts: the pictures the 8-bit quality is
# measured on.

# make_plasma_corpus DIR JOBS: ImageMagick plasma, 12 RGB + 12 RGBA at
# 1920x1080 with fixed seeds; made once, reused.
make_plasma_corpus() {
  local dir=$1 jobs=$2
  mkdir -p "$dir"
  make_image() { # dir kind seed
    local f="$1/$2$(printf %02d "$3").png"
    [ -s "$f" ] && return 0
    if [ "$2" = rgb ]; then
      convert -seed "$3" -size 1920x1080 plasma:fractal -depth 8 "png24:$f.tmp"
    else
      convert -seed "$3" -size 1920x1080 plasma:fractal \
        \( -seed $(( $3 + 100 )) -size 1920x1080 plasma:fractal -colorspace gray \) \
        -alpha off -compose copy_opacity -composite -depth 8 "png32:$f.tmp"
    fi
    mv "$f.tmp" "$f"
  }
  export -f make_image
  { for i in $(seq 1 12); do echo "$dir rgb $i"; echo "$dir rgba $i"; done; } |
    xargs -P "$jobs" -n 3 bash -c 'make_image "$0" "$1" "$2"'
}

# make_quality_composites CORPUS CONFORMANCE OUT: every picture of CORPUS,
# and each conformance picture with more than 256 colours (once, named
# conf-FOLDER-NAME), drawn over #808080 by ImageMagick as an opaque PNG.
make_quality_composites() {
  local corpus=$1 conformance=$2 out=$3 f name signature
  mkdir -p "$out"
  flatten() { convert "$1" -background '#808080' -alpha remove -alpha off -depth 8 -strip "png24:$2"; }
  for f in "$corpus"/*.png; do
    [ -s "$out/$(basename "$f")" ] || flatten "$f" "$out/$(basename "$f")"
  done
  if [ ! -d "$conformance" ]; then
    echo "no conformance pictures at $conformance: the quality comparison uses the plasma corpus only" >&2
    return 0
  fi
  local -A seen=()
  while IFS= read -r f; do
    name=conf-$(basename "$(dirname "$f")")-$(basename "$f")
    flatten "$f" "$out/candidate.png"
    signature=$(identify -format '%#' "$out/candidate.png")
    if [ "$(identify -format '%k' "$out/candidate.png")" -gt 256 ] && [ -z "${seen[$signature]:-}" ]; then
      seen[$signature]=1
      mv "$out/candidate.png" "$out/$name"
    fi
  done < <(find "$conformance" -name '*.png' | sort)
  rm -f "$out/candidate.png"
}
