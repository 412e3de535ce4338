# The devices the driver knows, one a line: name, product type and analog
# outputs (comma-separated), separated by tabs; then the modules alone.
set -e
run=./build/bin/aoquad-run               # aoquad-run once a package is installed
"$run" devices
"$run" devices | awk -F '\t' '$3 != "" { print $1 }'
