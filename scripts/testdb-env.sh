# Sourced by the scripts that use the test database servers: sets each
# setting of scripts/testdb.env that the environment does not set already,
# so ORVANE_TEST_MARIADB_PORT=3307 scripts/test.sh uses a server on 3307.
while IFS='=' read -r _name _value; do
  case "$_name" in ''|\#*) continue ;; esac
  if [ -z "${!_name+set}" ]; then export "$_name=$_value"; fi
done <"$(dirname "${BASH_SOURCE[0]}")/testdb.env"
unset _name _value
