#pragma once

// Outcome of a single-row select: a failed select is not the same as "no such
// row", so an update-or-insert never inserts after a failed look-up.
enum class RowLookup
{
    Found,
    Missing,
    Failed
};
