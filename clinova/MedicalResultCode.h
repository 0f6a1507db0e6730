#pragma once

// Result codes of the bed-binding table and the ventilator-record queries. The
// values are 32-bit codes held in an int; callers treat anything but Success as
// a failure.
namespace MedicalResultCode {
constexpr int Success = 0;
// The SQL Server connection is not valid, does not open, or broke.
constexpr int NoConnection = int(0xC0000005u);
// A statement failed to prepare or to execute.
constexpr int StatementFailed = int(0xC0000004u);
// The addressed row or record does not exist.
constexpr int NoData = int(0xC0000002u);
} // namespace MedicalResultCode
