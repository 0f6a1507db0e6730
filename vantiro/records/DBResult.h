#pragma once

// Result codes of the schedule, notification, NDI-group, recording-file and
// preset-cruise operations of DBManager. They travel as int (the link and map
// operations may also answer -1), so the codes are given as int values.
enum DBResult : int
{
    DB_OK = 0,
    DB_ERR_NOT_EXIST = int(0xC0000002u),
    DB_ERR_INVALID_PARAM = int(0xC0000003u),
    DB_ERR_SQL = int(0xC0000004u)
};
