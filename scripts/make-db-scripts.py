#!/usr/bin/env python3
"""Writes the three database creation scripts of dbsetup/ from one table list
and the reference rows in dbsetup/reference/*.tsv.

  make-db-scripts.py            write dbsetup/ORVANE_DB_*.database
  make-db-scripts.py --check    exit 1 when a committed script differs

Every script line is one complete statement (the setup program executes the
scripts line by line), lines end with CR LF.
"""
import os
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DBSETUP = os.path.join(ROOT, "dbsetup")

# Column kinds: key (generated integer key), int, smallint, text (varchar of
# the given width), memo (long text), stamp (capture time, defaults to now),
# bigint (a 64-bit integer, such as a byte offset).
TEXT = ("text", 255)
SECRET = ("text", 1024)   # enciphered hex text, four characters per character
CALL_COLUMNS = [
    ("Date", TEXT), ("Time", TEXT), ("Duration", TEXT), ("Extension", TEXT),
    ("NumRings", TEXT), ("OrigNum", TEXT), ("DestNum", TEXT),
    ("Internal", ("smallint",)), ("Error", ("smallint",)), ("Supervision", ("smallint",)),
    ("Speedcall", ("smallint",)), ("Forward", ("smallint",)),
    ("Trunk", TEXT), ("Account", TEXT), ("Site", TEXT),
]
MAPPED_FIELDS = ["Date", "Time", "Duration", "Extension", "NumRings", "OrigNum", "DestNum",
                 "Dialled", "Internal", "Error", "Supervision", "Speedcall", "Forward",
                 "Trunk", "Account"]

TABLES = [
    ("tblphonedata", [("ID", ("key",))] + CALL_COLUMNS),
    ("tblrawdata", [("ID", ("key",)), ("Data", ("memo",)),
                    ("SiteID", ("text", 3, "001")), ("Captured", ("stamp",))]),
    # One row per collector store whose outcome is not settled yet: the store
    # writes its token in its own transaction, so the token tells later
    # whether the server committed the store.
    ("tblrawstores", [("Token", ("text", 36, None, "notnull", "primary"))]),
    # One row per import of a part of an importer file whose settling is not
    # done: written in the transaction of the part's calls, it tells after a
    # lost answer whether the server committed them. The token is the
    # import's own; the file's name and byte range say what it covers.
    ("tblimportstores", [("Token", ("text", 36, None, "notnull", "primary")), ("FileName", TEXT),
                         ("FirstByte", ("bigint",)), ("EndByte", ("bigint",))]),
    ("tblbaddata", [("Data", ("memo",))]),
    ("tblsite", [("ID", ("int", "primary"))] + [(c, TEXT) for c in [
        "Name", "Email", "Addy1", "Addy2", "Addy3", "Addy4", "Postcode", "Area", "VM",
        "SwitchIP", "SwitchPort", "SwitchMapping", "SystemCode",
        "3PTDatabase", "3PTUser", "3PTPass", "3PTName"]]),
    ("tblphonemapping", [("Mapping_Name", TEXT)]
     + [(f + end, TEXT) for f in MAPPED_FIELDS for end in ("ST", "FN")]
     + [("Date", TEXT), ("User", TEXT)]),
    ("tblextensions", [("ExtensionNo", ("text", 6)), ("Name", TEXT)]),
    ("tblgroupnames", [("ID", ("key",)), ("Name", TEXT)]),
    ("tblgroupmap", [("Extension", TEXT), ("GroupID", ("int",))]),
    ("tbladdressbook", [("Number", TEXT), ("Name", TEXT)]),
    ("tblcosts", [("Number", TEXT), ("Cost", TEXT), ("CostID", TEXT)]),
    ("tblcostmap", [("Carrier", TEXT), ("Package", ("text", 1)), ("CostID", TEXT)]),
    ("tblcostcount", [("ID", ("key",)), ("DataID", ("text", 255, None, "notnull")),
                      ("Cost", ("text", 255, None, "notnull"))]),
    ("tblareaproviders", [("Code", ("text", 20)), ("Provider", TEXT)]),
    ("tblcommproviders", [("Code", ("text", 20)), ("Provider", TEXT)]),
    ("tblintcodes", [("Code", ("text", 20)), ("Country", TEXT)]),
    ("tblusers", [("UserID", ("key",)), ("Username", SECRET), ("Password", SECRET),
                  ("Email", SECRET), ("AccessType", SECRET), ("GroupID", ("int", "zero"))]),
    ("tblusergroups", [("GroupID", ("key",)), ("Group_Name", TEXT), ("Group_Access", SECRET)]),
    ("tbllogging", [("Date", TEXT), ("Time", TEXT), ("User", TEXT), ("Data", ("memo",))]),
    ("tblarchive", CALL_COLUMNS),
    ("tblphonesystem", [("SystemID", ("int", "primary"))] + [(c, TEXT) for c in [
        "Manafacturer", "Model", "IP", "Port", "Username", "Password", "VMNumber"]]),
]

INDEXES = [
    ("tblphonedata", "Date"), ("tblphonedata", "Site"), ("tblphonedata", "Extension"),
    ("tblcostcount", "DataID"), ("tblrawdata", "SiteID"),
]

REFERENCE = [  # table, file, columns
    ("tblareaproviders", "areaproviders.tsv", ("Code", "Provider")),
    ("tblcommproviders", "commproviders.tsv", ("Code", "Provider")),
    ("tblintcodes", "intcodes.tsv", ("Code", "Country")),
]

# Names PostgreSQL cannot take bare: a reserved word, or a leading digit.
POSTGRES_RESERVED = {"user"}


class Server:
    def __init__(self, name, file, head, rows_per_insert):
        self.name, self.file, self.head, self.rows_per_insert = name, file, head, rows_per_insert

    def quote(self, name):
        if self.name == "mysql":
            return "`" + name + "`"
        if self.name == "mssql":
            return "[" + name + "]"
        if name[0].isdigit() or name.lower() in POSTGRES_RESERVED:
            return '"' + name + '"'
        return name

    def column(self, name, kind):
        s, k = self.name, kind[0]
        q = self.quote(name)
        if k == "key":
            return q + {"mysql": " int NOT NULL AUTO_INCREMENT",
                        "mssql": " int NOT NULL IDENTITY(1,1)",
                        "pg": " SERIAL"}[s]
        if k == "stamp":
            return q + {"mysql": " datetime NOT NULL DEFAULT CURRENT_TIMESTAMP",
                        "mssql": " datetime NOT NULL DEFAULT GETDATE()",
                        "pg": " timestamp NOT NULL DEFAULT CURRENT_TIMESTAMP"}[s]
        if k == "memo":
            return q + {"mysql": " mediumtext", "mssql": " varchar(max)", "pg": " text"}[s]
        if k in ("int", "smallint", "bigint"):
            text = q + " " + k
            if "primary" in kind:
                text += " NOT NULL"
            if "zero" in kind:
                text += " NOT NULL DEFAULT 0"
            return text
        width = kind[1]
        text = q + " varchar(%d)" % width
        if len(kind) > 3 and kind[3] == "notnull":
            text += " NOT NULL"
        if len(kind) > 2 and kind[2] is not None:
            text += " DEFAULT '%s'" % kind[2]
        return text

    def create_table(self, table, columns):
        parts = [self.column(n, k) for n, k in columns]
        keys = [n for n, k in columns if k[0] == "key" or "primary" in k]
        if keys:
            parts.append("PRIMARY KEY (" + self.quote(keys[0]) + ")")
        tail = " ENGINE=InnoDB DEFAULT CHARSET=utf8mb4" if self.name == "mysql" else ""
        return "CREATE TABLE " + table + " (" + ", ".join(parts) + ")" + tail + ";"

    def create_index(self, table, column):
        return "CREATE INDEX ix_%s_%s ON %s (%s);" % (table, column.lower(), table,
                                                    self.quote(column))

    def inserts(self, table, columns, rows):
        head = "INSERT INTO " + table + " (" + ", ".join(self.quote(c) for c in columns) + ") VALUES "
        for start in range(0, len(rows), self.rows_per_insert):
            chunk = rows[start:start + self.rows_per_insert]
            yield head + ", ".join("(" + ", ".join(literal(v) for v in row) + ")"
                                   for row in chunk) + ";"

    def analyse_function(self):
        # PostgreSQL lets only a table's owner analyse it; the programs' login
        # owns none, so it analyses the tables it has written through this
        # function, which runs as the tables' owner and takes only their names.
        # It names each table with the schema the script makes them in and
        # searches that schema, then pg_temp: a caller's temporary table of
        # the same name is never the one analysed. The schema is known only
        # on the server, so a DO block makes the function with it.
        if self.name != "pg":
            return []
        names = ", ".join("''" + t + "''" for t, _ in TABLES)
        return ["DO $do$BEGIN EXECUTE format('CREATE OR REPLACE FUNCTION orvane_analyze(tbl text) RETURNS void "
                "LANGUAGE plpgsql SECURITY DEFINER SET search_path = %I, pg_temp AS $f$BEGIN IF tbl IN (" + names
                + ") THEN EXECUTE format(%L, %L, tbl); END IF; END$f$', current_schema(), 'ANALYZE %I.%I', "
                "current_schema()); END$do$;",
                "REVOKE ALL ON FUNCTION orvane_analyze(text) FROM PUBLIC;"]

    def lines(self):
        out = list(self.head)
        out += [self.create_table(t, c) for t, c in TABLES]
        out += [self.create_index(t, c) for t, c in INDEXES]
        out += self.analyse_function()
        for table, file, columns in REFERENCE:
            out += list(self.inserts(table, columns, read_tsv(file, columns)))
        return out


def literal(value):
    # Apostrophe literals read alike on the three servers; the setup program's
    # quote conversion only touches double quotes, so none may appear.
    if '"' in value or "\\" in value or "\r" in value or "\n" in value:
        raise ValueError("unsupported character in reference value: " + value)
    return "'" + value.replace("'", "''") + "'"


def read_tsv(file, columns):
    with open(os.path.join(DBSETUP, "reference", file), encoding="utf-8") as f:
        lines = f.read().splitlines()
    if tuple(lines[0].split("\t")) != columns:
        raise ValueError(file + ": header must be " + "\t".join(columns))
    rows = [tuple(line.split("\t")) for line in lines[1:] if line]
    for row in rows:
        if len(row) != len(columns):
            raise ValueError(file + ": bad row " + repr(row))
    return rows


SERVERS = [
    Server("mysql", "ORVANE_DB_MYSQL.database",
           ["CREATE DATABASE ORVANE CHARACTER SET utf8mb4;", "USE ORVANE;"], 200),
    # One row per INSERT: SQL Server 2005 takes no row lists.
    Server("mssql", "ORVANE_DB_MS05.database", ["CREATE DATABASE Orvane;", "USE Orvane;"], 1),
    Server("pg", "ORVANE_DB_POST.database", [], 200),
]


def main():
    check = "--check" in sys.argv[1:]
    stale = []
    for server in SERVERS:
        text = "".join(line + "\r\n" for line in server.lines()).encode("ascii")
        path = os.path.join(DBSETUP, server.file)
        if check:
            try:
                with open(path, "rb") as f:
                    if f.read() != text:
                        stale.append(server.file)
            except OSError:
                stale.append(server.file)
        else:
            with open(path, "wb") as f:
                f.write(text)
    if stale:
        print("out of date (run scripts/make-db-scripts.py): " + ", ".join(stale))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
