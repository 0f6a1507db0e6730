// The Filesystem TS that came before std::filesystem: the same calls, and
// its path is a path handed over (marks as in qt.cpp).
// clang-format off: the layout is part of the cases.
#include <experimental/filesystem>

namespace efs = std::experimental::filesystem;

void older(const efs::path &p, const efs::path &a, const efs::path &b)
{
    efs::remove_all(p); // expect: std::experimental::filesystem::remove_all in older
    std::experimental::filesystem::create_directories(p); // expect: std::experimental::filesystem::create_directories
    efs::rename(a, b); // expect: std::experimental::filesystem::rename
    efs::permissions(p, efs::perms::owner_all); // expect: std::experimental::filesystem::permissions
    efs::copy_file(a, b); // expect: std::experimental::filesystem::copy_file
    efs::create_symlink(a, b); // expect: std::experimental::filesystem::create_symlink
    efs::resize_file(p, 0); // expect: std::experimental::filesystem::resize_file
    efs::remove(p); // expect: std::experimental::filesystem::remove
    efs::exists(p);
    efs::status(p);
    efs::file_size(p);
}

void bare(const efs::path &p)
{
    using std::experimental::filesystem::remove_all;
    remove_all(p); // expect: std::experimental::filesystem::remove_all
}

// A function of the cases' own handed such a path.
void handed(const efs::path &where)
{
    older(where, where, where); // own: older from where
}
