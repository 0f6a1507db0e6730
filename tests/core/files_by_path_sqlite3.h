// SQLite's calls the case files of files_by_path_checker run SQL with, as
// SQLite's header declares them: kept outside the folder of the cases, as
// SQLite's own header is outside the code the check reads, so that a machine
// without SQLite's headers builds the cases too.
#pragma once

struct sqlite3;
struct sqlite3_stmt;

extern "C" {
int sqlite3_exec(sqlite3 *, const char *, int (*)(void *, int, char **, char **), void *, char **);
int sqlite3_prepare_v2(sqlite3 *, const char *, int, sqlite3_stmt **, const char **);
}
