#!/usr/bin/env bash
# Bullet, Recast/Detour and libcurl stay behind the engine: only engine sources and engine
# headers under an internal/ folder may include them. Prints every file that breaks this.
set -euo pipefail
root="${1:-$(dirname "$0")/..}"
cd "$root"
libs='^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"](btBulletDynamicsCommon\.h|btBulletCollisionCommon\.h|bt[A-Z][A-Za-z0-9_]*\.h|LinearMath/|BulletCollision/|BulletDynamics/|BulletSoftBody/|recastnavigation/|Recast[A-Za-z]*\.h|Detour[A-Za-z]*\.h|curl/)'
bad=0
while IFS= read -r f; do
  case "$f" in
    src/engine/*/internal/*) continue ;;
    src/engine/*.cpp) continue ;;
  esac
  echo "layering: $f includes a Bullet, Recast/Detour or libcurl header (keep it in an engine .cpp or internal/ header)"
  bad=1
done < <(grep -rlE "$libs" src tests --include='*.h' --include='*.hpp' --include='*.cpp' | sort)
exit "$bad"
