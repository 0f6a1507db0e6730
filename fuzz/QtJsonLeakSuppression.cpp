// Linked into the fuzz targets whose input reaches Qt's JSON reader. Qt
// 5.15's reader leaks when an object repeats a key whose earlier value is an
// object or array: the parser behind QJsonDocument::fromJson keeps the last
// value of the key and drops the earlier element without releasing the
// container it held ({"a":{},"a":1} loses the empty object). That is Qt's,
// not a fault of the code under test, and camera, ward-service and
// configuration texts may repeat keys, so LeakSanitizer does not report
// allocations made inside QJsonDocument::fromJson. Nothing of ours allocates
// a QJsonDocument on the heap, so a document we fail to release would not
// hide behind this.
//
// Qt is built without frame pointers, so the fast unwinder stops inside Qt
// and never reaches fromJson's frame; these targets record allocation stacks
// with the slow unwinder, which costs them speed but keeps the suppression
// to that one function.
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:QJsonDocument::fromJson\n";
}

extern "C" const char *__asan_default_options()
{
    return "fast_unwind_on_malloc=0";
}
