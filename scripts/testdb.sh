#!/usr/bin/env bash
# Starts, stops or shows the test database servers: MariaDB on 127.0.0.1:3306
# and PostgreSQL on 127.0.0.1:5432 (ports and passwords from the environment,
# else scripts/testdb.env), each in a data folder of its own under
# $ORVANE_TESTDB_DIR (default /tmp/orvane-testdb). The system's own services
# are never touched. After a start the ORVANE database is created on both
# servers by orvane_dbsetup from $ORVANE_BUILD_DIR (default build).
#   scripts/testdb.sh start|stop|status
set -euo pipefail

HERE="$(cd "$(dirname "$0")" && pwd)"
ROOT="$(dirname "$HERE")"
# shellcheck source=testdb-env.sh
source "$HERE/testdb-env.sh"

DIR="${ORVANE_TESTDB_DIR:-/tmp/orvane-testdb}"
BUILD="${ORVANE_BUILD_DIR:-build}"
case "$BUILD" in /*) ;; *) BUILD="$ROOT/$BUILD" ;; esac

MY="$DIR/mariadb"
PG="$DIR/postgres"
MY_SOCK="$MY/mysqld.sock"
MY_PID="$MY/mysqld.pid"
PG_DATA="$PG/data"

PG_BIN="$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)"
MARIADBD="$(command -v mariadbd || command -v mysqld || ls /usr/sbin/mariadbd 2>/dev/null || true)"

is_root() { [ "$(id -u)" -eq 0 ]; }

# Runs a command as the owner of a server's files (postgres/mysql under root).
as_user() {
  local user="$1"; shift
  if is_root; then runuser -u "$user" -- "$@"; else "$@"; fi
}

port_taken() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }

die() { echo "testdb: $*" >&2; exit 1; }

# ---- MariaDB -----------------------------------------------------------------

mariadb_running() {
  [ -f "$MY_PID" ] && kill -0 "$(cat "$MY_PID")" 2>/dev/null
}

mariadb_admin_sql() {
  MYSQL_PWD="$ORVANE_TEST_MARIADB_ROOT_PASS" \
    mariadb --no-defaults --protocol=socket --socket="$MY_SOCK" -uroot -e "$1"
}

start_mariadb() {
  if mariadb_running; then echo "testdb: MariaDB already running on 127.0.0.1:$ORVANE_TEST_MARIADB_PORT"; return; fi
  [ -n "$MARIADBD" ] || die "MariaDB server program not found (run scripts/install-deps.sh)"
  if port_taken "$ORVANE_TEST_MARIADB_PORT"; then
    die "port $ORVANE_TEST_MARIADB_PORT is taken by another server (a system MariaDB/MySQL?); stop it or free the port"
  fi
  local user; user="$(id -un)"
  if is_root; then user=mysql; fi
  mkdir -p "$MY"
  local fresh=0
  if [ ! -d "$MY/data/mysql" ]; then
    fresh=1
    rm -rf "$MY/data"
    mkdir -p "$MY/data"
    if is_root; then chown -R mysql:mysql "$MY"; fi
    mariadb-install-db --no-defaults --datadir="$MY/data" --user="$user" \
      --auth-root-authentication-method=normal --skip-test-db >"$MY/install.log" 2>&1 \
      || die "mariadb-install-db failed, see $MY/install.log"
  fi
  # Its temporary tables in a folder of its own: another server's clean-up of
  # the shared /tmp would take them from under a running statement.
  mkdir -p "$MY/tmp"
  if is_root; then chown -R mysql:mysql "$MY"; fi
  setsid "$MARIADBD" --no-defaults --datadir="$MY/data" --socket="$MY_SOCK" --pid-file="$MY_PID" \
    --port="$ORVANE_TEST_MARIADB_PORT" --bind-address=127.0.0.1 --user="$user" --tmpdir="$MY/tmp" \
    --log-error="$MY/error.log" </dev/null >/dev/null 2>&1 &
  local i
  for i in $(seq 1 60); do
    # any answer, even "access denied", means the server is up
    local answer
    answer="$(mariadb-admin --no-defaults --socket="$MY_SOCK" -uroot ping 2>&1)" && break
    case "$answer" in *"Access denied"*) break ;; esac
    sleep 0.5
  done
  mariadb_running || die "MariaDB did not start, see $MY/error.log"
  if [ "$fresh" -eq 1 ]; then
    mariadb --no-defaults --protocol=socket --socket="$MY_SOCK" -uroot -e "
      ALTER USER 'root'@'localhost' IDENTIFIED BY '$ORVANE_TEST_MARIADB_ROOT_PASS';
      CREATE USER IF NOT EXISTS 'root'@'127.0.0.1' IDENTIFIED BY '$ORVANE_TEST_MARIADB_ROOT_PASS';
      GRANT ALL PRIVILEGES ON *.* TO 'root'@'127.0.0.1' WITH GRANT OPTION;
      FLUSH PRIVILEGES;" || die "could not set the MariaDB root password"
  fi
  mariadb_admin_sql "SELECT 1" >/dev/null || die "MariaDB root login failed"
  echo "testdb: MariaDB up on 127.0.0.1:$ORVANE_TEST_MARIADB_PORT ($MY)"
}

stop_mariadb() {
  if ! mariadb_running; then echo "testdb: MariaDB not running"; return; fi
  local pid; pid="$(cat "$MY_PID")"
  kill "$pid"
  local i
  for i in $(seq 1 60); do kill -0 "$pid" 2>/dev/null || break; sleep 0.5; done
  echo "testdb: MariaDB stopped"
}

# ---- PostgreSQL --------------------------------------------------------------

pg_ctl_run() { as_user postgres "$PG_BIN/pg_ctl" -D "$PG_DATA" "$@"; }

postgres_running() {
  [ -f "$PG_DATA/postmaster.pid" ] && pg_ctl_run status >/dev/null 2>&1
}

start_postgres() {
  if postgres_running; then echo "testdb: PostgreSQL already running on 127.0.0.1:$ORVANE_TEST_POSTGRES_PORT"; return; fi
  [ -n "$PG_BIN" ] || die "PostgreSQL programs not found under /usr/lib/postgresql (run scripts/install-deps.sh)"
  if port_taken "$ORVANE_TEST_POSTGRES_PORT"; then
    die "port $ORVANE_TEST_POSTGRES_PORT is taken by another server (a system PostgreSQL?); stop it or free the port"
  fi
  mkdir -p "$PG"
  chmod 755 "$DIR" "$PG"
  if is_root; then chown postgres:postgres "$PG"; fi
  if [ ! -f "$PG_DATA/PG_VERSION" ]; then
    local pwfile="$PG/pwfile"
    printf '%s\n' "$ORVANE_TEST_POSTGRES_PASS" >"$pwfile"
    if is_root; then chown postgres:postgres "$pwfile"; fi
    chmod 600 "$pwfile"
    as_user postgres "$PG_BIN/initdb" -D "$PG_DATA" -U postgres --pwfile="$pwfile" \
      --auth-local=trust --auth-host=scram-sha-256 -E UTF8 --locale=C >"$PG/initdb.log" 2>&1 \
      || { rm -f "$pwfile"; die "initdb failed, see $PG/initdb.log"; }
    rm -f "$pwfile"
  fi
  pg_ctl_run -w -t 60 -l "$PG/server.log" \
    -o "-p $ORVANE_TEST_POSTGRES_PORT -k $PG -c listen_addresses=127.0.0.1" start >/dev/null \
    || die "PostgreSQL did not start, see $PG/server.log"
  echo "testdb: PostgreSQL up on 127.0.0.1:$ORVANE_TEST_POSTGRES_PORT ($PG)"
}

stop_postgres() {
  if ! postgres_running; then echo "testdb: PostgreSQL not running"; return; fi
  pg_ctl_run -w -m fast stop >/dev/null
  echo "testdb: PostgreSQL stopped"
}

# ---- The ORVANE database -------------------------------------------------------

create_databases() {
  local setup="$BUILD/dbsetup/orvane_dbsetup"
  if [ ! -x "$setup" ]; then
    echo "testdb: $setup not built yet; ORVANE databases not created"
    return
  fi
  local reg; reg="$(mktemp -d)"
  cp "$ROOT/tests/fixtures/test-registry.reg" "$reg/HKLM.reg"
  local status=0
  ORVANE_REGISTRY="$reg" ORVANE_ADMIN_PASS="$ORVANE_TEST_MARIADB_ROOT_PASS" QT_QPA_PLATFORM=offscreen \
    "$setup" --create-database --db-type 1 --server 127.0.0.1 --admin-user root --replace-existing \
    || status=$?
  if [ "$status" -eq 0 ]; then
    ORVANE_REGISTRY="$reg" ORVANE_ADMIN_PASS="$ORVANE_TEST_POSTGRES_PASS" QT_QPA_PLATFORM=offscreen \
      "$setup" --create-database --db-type 3 --server 127.0.0.1 --admin-user postgres --replace-existing \
      || status=$?
  fi
  rm -rf "$reg"
  [ "$status" -eq 0 ] || die "creating the ORVANE databases failed"
  echo "testdb: ORVANE databases created"
}

status() {
  local rc=0
  if mariadb_running; then echo "MariaDB: running on 127.0.0.1:$ORVANE_TEST_MARIADB_PORT ($MY)"
  else echo "MariaDB: stopped"; rc=1; fi
  if postgres_running; then echo "PostgreSQL: running on 127.0.0.1:$ORVANE_TEST_POSTGRES_PORT ($PG)"
  else echo "PostgreSQL: stopped"; rc=1; fi
  return "$rc"
}

case "${1:-}" in
  start)
    mkdir -p "$DIR"; chmod 755 "$DIR"
    start_mariadb
    start_postgres
    create_databases
    ;;
  stop)
    stop_mariadb
    stop_postgres
    ;;
  status) status ;;
  *) echo "usage: $0 start|stop|status" >&2; exit 2 ;;
esac
