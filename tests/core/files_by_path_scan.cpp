// Names every call in one translation unit that makes, opens for writing,
// truncates, renames, changes the mode of or removes a file or folder by its
// path, found by what it calls in clang's AST (so an alias, a `using`, an
// `auto`, a macro, a `&&` or a member call through any object is the same
// call), in the source folders given only. check_files_by_path.py gathers
// what it writes and applies the allow-list.
//
//   files_by_path_scan --root DIR --area DIR... --output FILE --args FILE [--depfile FILE]
//
// --args holds the compile command, one argument a line (the compiler first,
// the source last), as check_files_by_path.py derives it from the build's
// compile_commands.json. The output has a line per call,
//   call <TAB> file <TAB> line <TAB> column <TAB> function <TAB> call name <TAB> how <TAB> the line's text
// and one per file of the areas the unit read ("seen <TAB> file"). Files are
// named relative to --root. Any compile error fails the run.
#include <clang/AST/ASTConsumer.h>
#include <clang/AST/ASTContext.h>
#include <clang/AST/DeclCXX.h>
#include <clang/AST/DeclTemplate.h>
#include <clang/AST/Expr.h>
#include <clang/AST/ExprCXX.h>
#include <clang/AST/RecursiveASTVisitor.h>
#include <clang/Basic/FileManager.h>
#include <clang/Basic/SourceManager.h>
#include <clang/Frontend/CompilerInstance.h>
#include <clang/Frontend/FrontendAction.h>
#include <clang/Lex/Lexer.h>
#include <clang/Lex/Preprocessor.h>
#include <clang/Tooling/Tooling.h>
#include <llvm/Support/FileSystem.h>
#include <llvm/Support/Path.h>
#include <llvm/Support/raw_ostream.h>

#include <fcntl.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

using namespace clang;

namespace {

// The C library's and POSIX's calls that act on the path they are given,
// whatever their arguments.
const std::set<std::string> ByPath = {
    "unlink",  "rmdir",    "mkdir",    "rename",       "chmod",          "lchmod",          "chown",
    "lchown",  "link",     "symlink",  "truncate",     "truncate64",     "mkfifo",          "mknod",
    "mkstemp", "mkostemp", "mkstemps", "mkostemps",    "mkstemp64",      "mkostemp64",      "mkstemps64",
    "mkdtemp", "creat",    "creat64",  "setxattr",     "lsetxattr",      "removexattr",     "lremovexattr",
    "utime",   "utimes",   "lutimes",  "sqlite3_open", "sqlite3_open16", "sqlite3_open_v2",
};
// Opened by path: by path when they write, make or take a folder.
const std::set<std::string> OpenByPath = {"open", "open64", "__open_2", "__open64_2"};
const std::set<std::string> FopenByPath = {"fopen", "fopen64", "freopen", "freopen64"};
// FFmpeg opening a URL itself (a file name): by path when it writes. The
// programs write through avio callbacks on a descriptor instead.
const std::set<std::string> AvioOpen = {"avio_open", "avio_open2"};
const int AvioWriteFlag = 2; // AVIO_FLAG_WRITE
// The calls that take a folder descriptor, and which of their arguments are
// one: given AT_FDCWD they act by path.
const std::map<std::string, std::vector<unsigned>> AtCalls = {
    {"openat", {0}},
    {"openat64", {0}},
    {"__openat_2", {0}},
    {"__openat64_2", {0}},
    {"unlinkat", {0}},
    {"mkdirat", {0}},
    {"fchmodat", {0}},
    {"fchownat", {0}},
    {"mkfifoat", {0}},
    {"mknodat", {0}},
    {"renameat", {0, 2}},
    {"renameat2", {0, 2}},
    {"linkat", {0, 2}},
    {"symlinkat", {1}},
    {"utimensat", {0}},
    {"futimesat", {0}},
    // These only read; AT_FDCWD given to them directly is no folder kept.
    {"fstatat", {0}},
    {"fstatat64", {0}},
    {"faccessat", {0}},
    {"readlinkat", {0}},
    {"statx", {0}},
    {"name_to_handle_at", {0}},
};
const std::set<std::string> AtCallsThatRead = {"fstatat",    "fstatat64", "faccessat",
                                               "readlinkat", "statx",     "name_to_handle_at"};
// std::filesystem's calls that make, remove, rename, copy or change the mode.
const std::set<std::string> Filesystem = {"remove",
                                          "remove_all",
                                          "rename",
                                          "create_directory",
                                          "create_directories",
                                          "create_symlink",
                                          "create_directory_symlink",
                                          "create_hard_link",
                                          "copy",
                                          "copy_file",
                                          "copy_symlink",
                                          "permissions",
                                          "resize_file",
                                          "last_write_time"};

enum class Rule
{
    Always,
    OpenMode,     // a QIODevice's open(OpenMode): by path unless a read-only constant
    StreamMode,   // a std:: file stream's open or constructor with a mode
    StreamAlways, // a std::ofstream given a path
    NoArguments,  // QTemporaryFile::open(): makes the file of its template
    StringFirst,  // only the overloads whose first parameter is a QString (a file name)
    Never,        // reads only: judged, and not looked into
};

// Members of Qt's and the standard library's classes, "Class::name".
const std::map<std::string, Rule> Members = {
    {"QFile::remove", Rule::Always},
    {"QFile::rename", Rule::Always},
    {"QFile::copy", Rule::Always},
    {"QFile::link", Rule::Always},
    {"QFile::setPermissions", Rule::Always},
    {"QFile::resize", Rule::Always},
    {"QFile::moveToTrash", Rule::Always},
    {"QFile::open", Rule::OpenMode},
    {"QFileDevice::setPermissions", Rule::Always},
    {"QFileDevice::resize", Rule::Always},
    {"QIODevice::open", Rule::OpenMode},
    {"QSaveFile::open", Rule::OpenMode},
    {"QTemporaryFile::open", Rule::NoArguments},
    {"QTemporaryFile::createNativeFile", Rule::Always},
    {"QTemporaryFile::createLocalFile", Rule::Always},
    {"QTemporaryFile::rename", Rule::Always},
    {"QDir::mkdir", Rule::Always},
    {"QDir::mkpath", Rule::Always},
    {"QDir::rmdir", Rule::Always},
    {"QDir::rmpath", Rule::Always},
    {"QDir::remove", Rule::Always},
    {"QDir::rename", Rule::Always},
    {"QDir::removeRecursively", Rule::Always},
    {"QFileSystemModel::mkdir", Rule::Always},
    {"QFileSystemModel::remove", Rule::Always},
    {"QFileSystemModel::rmdir", Rule::Always},
    {"QLockFile::lock", Rule::Always},
    {"QLockFile::tryLock", Rule::Always},
    {"QLockFile::removeStaleLockFile", Rule::Always},
    // The socket file, made and removed by its name.
    {"QLocalServer::removeServer", Rule::Always},
    {"QLocalServer::listen", Rule::StringFirst},
    // The key files, made and removed by their names.
    {"QSharedMemory::setNativeKey", Rule::Always},
    {"QSharedMemory::setKey", Rule::Always},
    {"QSystemSemaphore::setKey", Rule::Always},
    // SQLite opens (and makes) the database and its side files by path.
    {"QSqlDatabase::setDatabaseName", Rule::Always},
    {"QImage::save", Rule::StringFirst},
    {"QPixmap::save", Rule::StringFirst},
    {"QPicture::save", Rule::StringFirst},
    {"QImageWriter::setFileName", Rule::Always},
    {"QTextDocumentWriter::setFileName", Rule::Always},
    {"QPrinter::setOutputFileName", Rule::Always},
    {"QPagedPaintDevice::setOutputFileName", Rule::Always},
    {"QProcess::setStandardOutputFile", Rule::Always},
    {"QProcess::setStandardErrorFile", Rule::Always},
    {"QNetworkDiskCache::setCacheDirectory", Rule::Always},
    {"QWebEngineProfile::setPersistentStoragePath", Rule::Always},
    {"QWebEngineProfile::setCachePath", Rule::Always},
    {"QWebEngineProfile::setDownloadPath", Rule::Always},
    {"QWebEngineDownloadItem::setPath", Rule::Always},
    {"QWebEngineDownloadItem::setDownloadDirectory", Rule::Always},
    {"QMediaRecorder::setOutputLocation", Rule::Always},
    {"std::basic_ofstream::open", Rule::StreamAlways},
    {"std::basic_fstream::open", Rule::StreamMode},
    {"std::basic_filebuf::open", Rule::StreamMode},
    {"std::basic_ifstream::open", Rule::Never},
};

// Classes whose objects make, open or lock a file by the path they are
// given (or one of their own) when they are made.
const std::map<std::string, Rule> Constructed = {
    {"QSaveFile", Rule::Always},
    {"QTemporaryFile", Rule::Always},
    {"QTemporaryDir", Rule::Always},
    {"QLockFile", Rule::Always},
    // QSettings reads its file by path and writes it with a lock file and a
    // new file renamed over it, all by path.
    {"QSettings", Rule::Always},
    {"QSharedMemory", Rule::StringFirst},
    {"QSystemSemaphore", Rule::StringFirst},
    {"QImageWriter", Rule::StringFirst},
    {"QTextDocumentWriter", Rule::StringFirst},
    {"QPdfWriter", Rule::StringFirst},
    {"std::basic_ofstream", Rule::StreamAlways},
    {"std::basic_fstream", Rule::StreamMode},
    {"std::basic_ifstream", Rule::Never},
};

const int OpenWriteBits = 0x2 | 0x4 | 0x8 | 0x40; // WriteOnly, Append, Truncate, NewOnly

struct Finding
{
    std::string file;
    unsigned line = 0;
    unsigned column = 0;
    std::string function;
    std::string call;
    std::string how;
    std::string text;
};

struct Options
{
    std::string root;
    std::vector<std::string> areas;
};

std::string realPath(const std::string &path)
{
    llvm::SmallString<256> out;
    if (llvm::sys::fs::real_path(path, out))
        return path;
    return std::string(out.str());
}

bool startsWith(const std::string &text, const std::string &head)
{
    return text.compare(0, head.size(), head) == 0;
}

// Whether `path` (real) lies in one of the areas.
bool inAreas(const Options &options, const std::string &path)
{
    for (const std::string &area : options.areas) {
        if (startsWith(path, area) && (path.size() == area.size() || path[area.size()] == '/'))
            return true;
    }
    return false;
}

std::string relative(const Options &options, const std::string &path)
{
    if (startsWith(path, options.root + "/"))
        return path.substr(options.root.size() + 1);
    return path;
}

// A class's name with its namespaces, without template arguments
// ("std::basic_ofstream").
std::string recordName(const CXXRecordDecl *record, const PrintingPolicy &policy)
{
    if (const auto *spec = dyn_cast<ClassTemplateSpecializationDecl>(record))
        record = spec->getSpecializedTemplate()->getTemplatedDecl();
    std::string out;
    llvm::raw_string_ostream stream(out);
    record->printQualifiedName(stream, policy);
    return stream.str();
}

bool isOrDerivesFrom(const CXXRecordDecl *record, const std::string &name, const PrintingPolicy &policy)
{
    if (!record || !record->hasDefinition())
        return false;
    record = record->getDefinition();
    if (recordName(record, policy) == name)
        return true;
    for (const CXXBaseSpecifier &base : record->bases()) {
        if (isOrDerivesFrom(base.getType()->getAsCXXRecordDecl(), name, policy))
            return true;
    }
    return false;
}

bool firstParameterIsString(const FunctionDecl *function, const PrintingPolicy &policy)
{
    if (function->getNumParams() == 0)
        return false;
    const QualType type = function->getParamDecl(0)->getType().getNonReferenceType();
    const CXXRecordDecl *record = type->getAsCXXRecordDecl();
    return record && recordName(record, policy) == "QString";
}

// Walks the code of the areas, one translation unit.
class Visitor : public RecursiveASTVisitor<Visitor>
{
public:
    Visitor(ASTContext &context, const Options &options, std::vector<Finding> &found)
        : context(context), sources(context.getSourceManager()), options(options), found(found)
    {
        policy = std::make_unique<PrintingPolicy>(context.getLangOpts());
        policy->SuppressUnwrittenScope = true;
        policy->SuppressInlineNamespace = true;
        policy->SuppressTemplateArgsInCXXConstructors = true;
    }

    bool shouldVisitTemplateInstantiations() const { return true; }
    // Members made without being written (a QSaveFile member built by a
    // constructor that does not name it) are made all the same.
    bool shouldVisitImplicitCode() const { return true; }

    bool TraverseDecl(Decl *decl)
    {
        if (!decl)
            return true;
        std::string name;
        if (const auto *function = dyn_cast<FunctionDecl>(decl)) {
            const auto *method = dyn_cast<CXXMethodDecl>(function);
            if (!(method && method->getParent()->isLambda()))
                name = functionName(function);
        } else if (const auto *variable = dyn_cast<VarDecl>(decl)) {
            // A lambda or an initialiser at namespace or class scope is named
            // by its variable.
            if (!variable->isLocalVarDeclOrParm())
                name = qualifiedName(variable);
        } else if (const auto *field = dyn_cast<FieldDecl>(decl)) {
            name = qualifiedName(field);
        }
        if (name.empty())
            return RecursiveASTVisitor::TraverseDecl(decl);
        functions.push_back(name);
        const bool result = RecursiveASTVisitor::TraverseDecl(decl);
        functions.pop_back();
        return result;
    }

    bool VisitCallExpr(CallExpr *call)
    {
        if (const Expr *callee = call->getCallee())
            callees.insert(callee->IgnoreParenImpCasts());
        const FunctionDecl *function = call->getDirectCallee();
        if (!function || !inAreas(call->getExprLoc()))
            return true;
        judgeCall(function, call, call->getExprLoc());
        return true;
    }

    bool VisitCXXConstructExpr(CXXConstructExpr *construct)
    {
        SourceLocation where = construct->getLocation();
        if (where.isInvalid())
            where = construct->getBeginLoc();
        if (!inAreas(where))
            return true;
        judgeConstruction(construct->getConstructor(), construct, where);
        return true;
    }

    // A by-path function named, not called (its address kept or passed on):
    // whatever calls it later calls it by path.
    bool VisitDeclRefExpr(DeclRefExpr *ref)
    {
        const auto *function = dyn_cast<FunctionDecl>(ref->getDecl());
        if (function && !callees.count(ref) && inAreas(ref->getLocation()))
            judgeReference(function, ref->getLocation());
        return true;
    }

    bool VisitMemberExpr(MemberExpr *member)
    {
        const auto *function = dyn_cast<FunctionDecl>(member->getMemberDecl());
        if (function && !callees.count(member) && inAreas(member->getMemberLoc()))
            judgeReference(function, member->getMemberLoc());
        return true;
    }

    // AT_FDCWD is the current folder as a descriptor: what an *at call does
    // through it is done by path, wherever the value is kept.
    bool VisitIntegerLiteral(IntegerLiteral *literal)
    {
        const SourceLocation where = literal->getLocation();
        if (!where.isMacroID() || !fromMacro(where, "AT_FDCWD"))
            return true;
        const SourceLocation expansion = sources.getExpansionLoc(where);
        if (!inAreas(expansion) || consumedAtFdcwd.count(expansion.getRawEncoding()))
            return true;
        report(expansion, "AT_FDCWD",
               "the current folder as a descriptor: what an *at call does through it is by path");
        return true;
    }

    // Helpers, also used by Inner and Consumer.
    bool inAreas(SourceLocation where) const
    {
        if (where.isInvalid())
            return false;
        const SourceLocation expansion = sources.getExpansionLoc(where);
        const FileID file = sources.getFileID(expansion);
        auto known = areaFiles.find(file.getHashValue());
        if (known != areaFiles.end())
            return known->second;
        bool inside = false;
        if (const FileEntry *entry = sources.getFileEntryForID(file)) {
            std::string path = std::string(entry->tryGetRealPathName());
            if (path.empty())
                path = realPath(std::string(entry->getName()));
            inside = ::inAreas(options, path);
        }
        areaFiles[file.getHashValue()] = inside;
        return inside;
    }

    bool fromMacro(SourceLocation where, const char *name) const
    {
        while (where.isMacroID()) {
            if (Lexer::getImmediateMacroName(where, sources, context.getLangOpts()) == name)
                return true;
            where = sources.getImmediateMacroCallerLoc(where);
        }
        return false;
    }

    std::string qualifiedName(const NamedDecl *decl) const
    {
        std::string out;
        llvm::raw_string_ostream stream(out);
        decl->printQualifiedName(stream, *policy);
        return stream.str();
    }

    std::string functionName(const FunctionDecl *function) const
    {
        if (const FunctionDecl *pattern = function->getTemplateInstantiationPattern())
            function = pattern;
        return qualifiedName(function);
    }

    // "Class::name" of a member, "name" of a free function, "std::filesystem::name".
    std::string calleeName(const FunctionDecl *function) const
    {
        if (const auto *method = dyn_cast<CXXMethodDecl>(function))
            return recordName(method->getParent(), *policy) + "::" + function->getNameAsString();
        return qualifiedName(function);
    }

    bool declaredInAreas(const Decl *decl) const { return inAreas(decl->getLocation()); }

    // A free function of the C library (global, or std:: by a using), not one
    // of this code's own nor a template (std::remove, the algorithm).
    bool isLibraryFunction(const FunctionDecl *function) const
    {
        if (isa<CXXMethodDecl>(function) || function->getPrimaryTemplate() ||
            function->isTemplateInstantiation())
            return false;
        const DeclContext *context = function->getDeclContext()->getRedeclContext();
        if (const auto *space = dyn_cast<NamespaceDecl>(context))
            return space->getName() == "std" &&
                   isa<TranslationUnitDecl>(space->getParent()->getRedeclContext());
        return isa<TranslationUnitDecl>(context);
    }

    bool isFilesystemFunction(const FunctionDecl *function) const
    {
        return !isa<CXXMethodDecl>(function) && Filesystem.count(function->getNameAsString()) &&
               startsWith(qualifiedName(function), "std::filesystem::");
    }

    bool constantInt(const Expr *expr, llvm::APSInt &value) const
    {
        Expr::EvalResult result;
        if (expr->isValueDependent() || !expr->EvaluateAsRValue(result, context) || result.HasSideEffects)
            return false;
        const APValue &got = result.Val;
        if (got.isInt()) {
            value = got.getInt();
            return true;
        }
        // QFlags<...>: one integer inside.
        if (got.isStruct() && got.getStructNumBases() == 0 && got.getStructNumFields() == 1 &&
            got.getStructField(0).isInt()) {
            value = got.getStructField(0).getInt();
            return true;
        }
        return false;
    }

    static bool isRootLiteral(const Expr *expr)
    {
        const auto *literal = dyn_cast<StringLiteral>(expr->IgnoreParenImpCasts());
        return literal && literal->getCharByteWidth() == 1 && literal->getString() == "/";
    }

    // The flags of an open by path: by path when they write, make, truncate
    // or take a folder (whose descriptor then leads every *at call through
    // that path), or when they are no constant.
    std::string openFlagsProblem(const Expr *flags) const
    {
        llvm::APSInt value;
        if (!constantInt(flags, value))
            return "flags that are no constant";
        const int64_t bits = value.getExtValue();
        if ((bits & O_ACCMODE) != O_RDONLY)
            return "opened for writing";
        if (bits & (O_CREAT | O_TRUNC))
            return "made or truncated";
        if (bits & (O_DIRECTORY | O_PATH))
            return "a folder or a handle opened by path";
        return {};
    }

    // The write bits of std::ios_base::openmode, read from the library's own
    // enumeration.
    int64_t streamWriteBits(QualType modeType) const
    {
        const auto *enumType = modeType.getCanonicalType()->getAs<EnumType>();
        if (!enumType)
            return -1;
        int64_t bits = 0;
        for (const EnumConstantDecl *constant : enumType->getDecl()->enumerators()) {
            const StringRef name = constant->getName();
            if (name == "_S_out" || name == "_S_app" || name == "_S_trunc")
                bits |= constant->getInitVal().getExtValue();
        }
        return bits ? bits : -1;
    }

    std::string streamModeProblem(const FunctionDecl *function, const Expr *const *args, unsigned count) const
    {
        // The mode is the parameter of type openmode.
        for (unsigned i = 0; i < function->getNumParams() && i < count; ++i) {
            const QualType type =
                function->getParamDecl(i)->getType().getNonReferenceType().getUnqualifiedType();
            const int64_t writeBits = streamWriteBits(type);
            if (writeBits < 0)
                continue;
            llvm::APSInt value;
            if (!constantInt(args[i], value))
                return "a mode that is no constant";
            if (value.getExtValue() & writeBits)
                return "opened for writing";
            return {};
        }
        return "opened for writing";
    }

    // bind() makes a local socket's file at the path its address holds: by
    // path unless the address is one of the internet's or the kernel's.
    static std::string socketAddressProblem(const Expr *address)
    {
        address = address->IgnoreParenCasts();
        QualType type = address->getType();
        const auto *taken = dyn_cast<UnaryOperator>(address);
        if (taken && taken->getOpcode() == UO_AddrOf)
            type = taken->getSubExpr()->getType();
        else if (type->isPointerType())
            type = type->getPointeeType();
        if (const RecordDecl *record = type->getAsRecordDecl()) {
            const StringRef name = record->getName();
            if (name == "sockaddr_in" || name == "sockaddr_in6" || name == "sockaddr_nl" ||
                name == "sockaddr_ll")
                return {};
        }
        return "a local socket made by the path it is given";
    }

    // Whether the object a QIODevice member is called on may be a file: a
    // QFileDevice (or a class of it), or a plain QIODevice that may be one.
    bool mayBeFile(const CallExpr *call) const
    {
        const auto *member = dyn_cast<CXXMemberCallExpr>(call);
        if (!member)
            return true;
        const Expr *object = member->getImplicitObjectArgument();
        if (!object)
            return true;
        // The object as written, before its conversion to the class that
        // declares the member.
        object = object->IgnoreParenImpCasts();
        QualType type = object->getType();
        if (type->isPointerType())
            type = type->getPointeeType();
        const CXXRecordDecl *record = type->getAsCXXRecordDecl();
        if (!record)
            return true;
        return recordName(record, *policy) == "QIODevice" || isOrDerivesFrom(record, "QFileDevice", *policy);
    }

    // Whether a rule of the tables above judges calls of `function` (then
    // what its instantiation does inside is not looked into again).
    bool judged(const FunctionDecl *function) const
    {
        if (declaredInAreas(function))
            return true;
        if (const auto *constructor = dyn_cast<CXXConstructorDecl>(function))
            return Constructed.count(recordName(constructor->getParent(), *policy)) > 0;
        if (isa<CXXMethodDecl>(function))
            return Members.count(calleeName(function)) > 0;
        if (isFilesystemFunction(function))
            return true;
        if (!isLibraryFunction(function))
            return false;
        const std::string plain = function->getNameAsString();
        return ByPath.count(plain) || plain == "remove" || OpenByPath.count(plain) ||
               FopenByPath.count(plain) || AvioOpen.count(plain) || AtCalls.count(plain) || plain == "bind";
    }

    // Why `function`, called with `args`, acts on a path; empty when it does
    // not. *name is what the report calls it.
    std::string problem(const FunctionDecl *function, const CallExpr *call, const Expr *const *args,
                        unsigned count, std::string *name) const
    {
        if (declaredInAreas(function))
            return {}; // a function of this code's own, judged where it calls
        *name = calleeName(function);
        const std::string plain = function->getNameAsString();
        if (const auto *method = dyn_cast<CXXMethodDecl>(function)) {
            auto rule = Members.find(*name);
            if (rule == Members.end())
                return {};
            switch (rule->second) {
            case Rule::Always:
                return "by path";
            case Rule::StringFirst:
                return firstParameterIsString(method, *policy) ? "by path" : std::string();
            case Rule::NoArguments:
                return method->getNumParams() == 0 ? "makes the file of its template" : std::string();
            case Rule::StreamAlways:
                return "opened for writing";
            case Rule::StreamMode:
                return streamModeProblem(method, args, count);
            case Rule::OpenMode: {
                // open(int fd, ...) and open(FILE *, ...) take what is open already.
                if (method->getNumParams() != 1 || count < 1)
                    return {};
                if (call && !mayBeFile(call))
                    return {}; // a socket, a buffer, a serial port: no file
                *name += " for writing";
                llvm::APSInt value;
                if (!constantInt(args[0], value))
                    return "a mode that is no constant";
                if (value.getExtValue() & OpenWriteBits)
                    return "opened for writing";
                name->resize(name->size() - std::string(" for writing").size());
                return {};
            }
            default:
                return {};
            }
        }
        if (isFilesystemFunction(function))
            return "by path";
        if (!isLibraryFunction(function))
            return {};
        *name = plain;
        if (ByPath.count(plain))
            return "by path";
        if (plain == "remove")
            return function->getNumParams() == 1 ? "by path" : std::string();
        if (OpenByPath.count(plain)) {
            if (count < 2)
                return "flags that are no constant";
            if (isRootLiteral(args[0]))
                return {}; // "/" nobody re-points
            return openFlagsProblem(args[1]);
        }
        if (FopenByPath.count(plain)) {
            const unsigned modeAt = 1;
            if (count <= modeAt)
                return "a mode that is no constant";
            const auto *mode = dyn_cast<StringLiteral>(args[modeAt]->IgnoreParenImpCasts());
            if (!mode || mode->getCharByteWidth() != 1)
                return "a mode that is no constant";
            const StringRef text = mode->getString();
            if (text.startswith("r") && !text.contains('+'))
                return {};
            return "opened for writing";
        }
        if (plain == "bind")
            return count < 2 ? std::string("by path") : socketAddressProblem(args[1]);
        if (AvioOpen.count(plain)) {
            llvm::APSInt value;
            if (count < 3 || !constantInt(args[2], value))
                return "flags that are no constant";
            return (value.getExtValue() & AvioWriteFlag) ? "opened for writing" : std::string();
        }
        auto at = AtCalls.find(plain);
        if (at != AtCalls.end()) {
            bool byPath = false;
            for (unsigned index : at->second) {
                if (index >= count)
                    continue;
                const Expr *folder = args[index];
                const SourceLocation where = sources.getExpansionLoc(folder->getBeginLoc());
                if (fromMacro(folder->getBeginLoc(), "AT_FDCWD"))
                    consumedAtFdcwd.insert(where.getRawEncoding());
                llvm::APSInt value;
                if (constantInt(folder, value) && value.getExtValue() == AT_FDCWD)
                    byPath = true;
            }
            if (!byPath || AtCallsThatRead.count(plain))
                return {};
            if (plain.compare(0, 6, "openat") == 0 || plain.compare(0, 8, "__openat") == 0) {
                if (count < 3)
                    return "flags that are no constant";
                if (isRootLiteral(args[1]))
                    return {};
                const std::string why = openFlagsProblem(args[2]);
                return why.empty() ? std::string() : why + " (AT_FDCWD)";
            }
            return "by path (AT_FDCWD)";
        }
        return {};
    }

    // Why making an object with `constructor` acts on a path; empty when it
    // does not. *name is the class.
    std::string constructionProblem(const CXXConstructorDecl *constructor, const CXXConstructExpr *construct,
                                    std::string *name) const
    {
        if (declaredInAreas(constructor))
            return {}; // a class of our own: what its constructor does is judged there
        *name = recordName(constructor->getParent(), *policy);
        auto rule = Constructed.find(*name);
        if (rule == Constructed.end())
            return {};
        const bool withArguments = constructor->getNumParams() > 0 && !constructor->isCopyOrMoveConstructor();
        switch (rule->second) {
        case Rule::Always:
            return "made by path";
        case Rule::StringFirst:
            return firstParameterIsString(constructor, *policy) ? "made by path" : std::string();
        case Rule::StreamAlways:
            return withArguments ? "opened for writing" : std::string();
        case Rule::StreamMode:
            return withArguments
                       ? streamModeProblem(constructor, construct->getArgs(), construct->getNumArgs())
                       : std::string();
        default:
            return {};
        }
    }

    void judgeCall(const FunctionDecl *function, const CallExpr *call, SourceLocation where)
    {
        std::string name;
        const std::string why = problem(function, call, call->getArgs(), call->getNumArgs(), &name);
        if (!why.empty())
            report(where, name, why);
        else if (!judged(function))
            through(function, where);
    }

    void judgeConstruction(const CXXConstructorDecl *constructor, const CXXConstructExpr *construct,
                           SourceLocation where)
    {
        std::string name;
        const std::string why = constructionProblem(constructor, construct, &name);
        if (!why.empty())
            report(where, name, why);
        else if (!judged(constructor))
            through(constructor, where);
    }

    void judgeReference(const FunctionDecl *function, SourceLocation where)
    {
        std::string name;
        if (problem(function, nullptr, nullptr, 0, &name).empty())
            return;
        // Named without a call, nothing tells what it will be given: it counts.
        if (startsWith(name, "QIODevice::open") || startsWith(name, "QFile::open") ||
            startsWith(name, "QSaveFile::open")) {
            if (name.find(" for writing") == std::string::npos)
                name += " for writing";
        }
        report(where, name, "named, not called: whatever calls it acts by path");
    }

    // A template of the libraries (std::make_unique<QSaveFile>, a container's
    // emplace) may make or call, on this code's behalf, what this code may
    // not make or call itself: what its instantiation does counts here.
    void through(const FunctionDecl *function, SourceLocation where)
    {
        for (const auto &entry : insideOf(function))
            report(where, entry.first, entry.second + " (inside " + functionName(function) + ")");
    }

    const std::vector<std::pair<std::string, std::string>> &insideOf(const FunctionDecl *function);

    void report(SourceLocation where, const std::string &call, const std::string &how)
    {
        const SourceLocation expansion = sources.getExpansionLoc(where);
        const PresumedLoc presumed = sources.getPresumedLoc(expansion, false);
        if (presumed.isInvalid())
            return;
        Finding finding;
        const FileID file = sources.getFileID(expansion);
        const FileEntry *entry = sources.getFileEntryForID(file);
        std::string path = entry ? std::string(entry->tryGetRealPathName()) : std::string();
        if (path.empty())
            path = realPath(presumed.getFilename());
        finding.file = relative(options, path);
        finding.line = presumed.getLine();
        finding.column = presumed.getColumn();
        finding.function = functions.empty() ? std::string("<file scope>") : functions.back();
        finding.call = call;
        finding.how = how;
        bool invalid = false;
        const StringRef buffer = sources.getBufferData(file, &invalid);
        if (!invalid) {
            const unsigned offset = sources.getFileOffset(expansion);
            size_t start = buffer.rfind('\n', offset);
            start = start == StringRef::npos ? 0 : start + 1;
            size_t end = buffer.find('\n', offset);
            if (end == StringRef::npos)
                end = buffer.size();
            std::string text;
            bool blank = false;
            for (char c : buffer.substr(start, end - start)) {
                if (c == ' ' || c == '\t' || c == '\r') {
                    blank = !text.empty();
                    continue;
                }
                if (blank)
                    text += ' ';
                blank = false;
                text += c;
            }
            finding.text = text.substr(0, 240);
        }
        found.push_back(finding);
    }

    ASTContext &context;
    SourceManager &sources;
    const Options &options;
    std::vector<Finding> &found;
    std::unique_ptr<PrintingPolicy> policy;
    std::vector<std::string> functions;
    std::set<const Expr *> callees;
    mutable std::set<unsigned> consumedAtFdcwd;
    mutable std::map<unsigned, bool> areaFiles;
    // What each library template's instantiation makes or calls by path.
    std::map<const FunctionDecl *, std::vector<std::pair<std::string, std::string>>> inside;
    int depth = 0;
};

// Looks inside one instantiated library template for what it makes or calls
// by path, and inside the templates it calls in turn.
class Inner : public RecursiveASTVisitor<Inner>
{
public:
    explicit Inner(Visitor &outer) : outer(outer) {}
    bool shouldVisitImplicitCode() const { return true; }

    bool VisitCallExpr(CallExpr *call)
    {
        const FunctionDecl *function = call->getDirectCallee();
        if (!function)
            return true;
        std::string name;
        const std::string why = outer.problem(function, call, call->getArgs(), call->getNumArgs(), &name);
        if (!why.empty())
            found.emplace_back(name, why);
        else if (!outer.judged(function))
            nested(function);
        return true;
    }

    bool VisitCXXConstructExpr(CXXConstructExpr *construct)
    {
        std::string name;
        const std::string why = outer.constructionProblem(construct->getConstructor(), construct, &name);
        if (!why.empty())
            found.emplace_back(name, why);
        else if (!outer.judged(construct->getConstructor()))
            nested(construct->getConstructor());
        return true;
    }

    void nested(const FunctionDecl *function)
    {
        for (const auto &entry : outer.insideOf(function))
            found.push_back(entry);
    }

    Visitor &outer;
    std::vector<std::pair<std::string, std::string>> found;
};

const std::vector<std::pair<std::string, std::string>> &Visitor::insideOf(const FunctionDecl *function)
{
    static const std::vector<std::pair<std::string, std::string>> none;
    function = function->getCanonicalDecl();
    auto known = inside.find(function);
    if (known != inside.end())
        return known->second;
    // Only instantiations of templates the libraries define, and not too deep.
    if (!function->getTemplateInstantiationPattern() || declaredInAreas(function) || depth >= 12)
        return none;
    const FunctionDecl *definition = nullptr;
    if (!function->hasBody(definition) || !definition)
        return none;
    inside[function]; // a template that reaches itself again finds nothing more
    ++depth;
    Inner inner(*this);
    inner.TraverseDecl(const_cast<FunctionDecl *>(definition));
    --depth;
    std::vector<std::pair<std::string, std::string>> unique;
    for (const auto &entry : inner.found) {
        if (std::find(unique.begin(), unique.end(), entry) == unique.end())
            unique.push_back(entry);
    }
    return inside[function] = unique;
}

class Consumer : public ASTConsumer
{
public:
    Consumer(const Options &options, std::vector<Finding> &found, std::vector<std::string> &seen)
        : options(options), found(found), seen(seen)
    {
    }

    // Only what this unit parsed itself (the precompiled header holds the
    // libraries' headers) and only what stands in the areas is walked.
    bool HandleTopLevelDecl(DeclGroupRef group) override
    {
        for (Decl *decl : group)
            topLevel.push_back(decl);
        return true;
    }

    void HandleTranslationUnit(ASTContext &context) override
    {
        Visitor visitor(context, options, found);
        for (Decl *decl : topLevel) {
            if (visitor.inAreas(decl->getLocation()) || visitor.inAreas(decl->getBeginLoc()))
                visitor.TraverseDecl(decl);
        }
        const SourceManager &sources = context.getSourceManager();
        for (auto it = sources.fileinfo_begin(); it != sources.fileinfo_end(); ++it) {
            std::string path = std::string(it->first->tryGetRealPathName());
            if (path.empty())
                path = realPath(std::string(it->first->getName()));
            if (inAreas(options, path))
                seen.push_back(relative(options, path));
        }
    }

private:
    const Options &options;
    std::vector<Finding> &found;
    std::vector<std::string> &seen;
    std::vector<Decl *> topLevel;
};

class Action : public ASTFrontendAction
{
public:
    Action(const Options &options, std::vector<Finding> &found, std::vector<std::string> &seen)
        : options(options), found(found), seen(seen)
    {
    }

    std::unique_ptr<ASTConsumer> CreateASTConsumer(CompilerInstance &, StringRef) override
    {
        return std::make_unique<Consumer>(options, found, seen);
    }

private:
    const Options &options;
    std::vector<Finding> &found;
    std::vector<std::string> &seen;
};

int usage()
{
    llvm::errs()
        << "usage: files_by_path_scan --root DIR --area DIR [--area DIR...] --output FILE --args FILE "
           "[--depfile FILE]\n";
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    Options options;
    std::string output;
    std::string argsFile;
    std::string depfile;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (i + 1 >= argc)
            return usage();
        const std::string value = argv[++i];
        if (arg == "--root")
            options.root = realPath(value);
        else if (arg == "--area")
            options.areas.push_back(realPath(value));
        else if (arg == "--output")
            output = value;
        else if (arg == "--args")
            argsFile = value;
        else if (arg == "--depfile")
            depfile = value;
        else
            return usage();
    }
    if (options.root.empty() || options.areas.empty() || output.empty() || argsFile.empty())
        return usage();

    std::vector<std::string> command;
    {
        std::ifstream in(argsFile);
        std::string line;
        while (std::getline(in, line)) {
            if (!line.empty())
                command.push_back(line);
        }
    }
    if (command.size() < 2) {
        llvm::errs() << argsFile << ": no compile command\n";
        return 2;
    }
    if (!depfile.empty()) {
        // The headers the unit read, so that the build reads it again when one changes.
        const std::vector<std::string> dependencies = {"-MD", "-MF", depfile, "-MT", output};
        command.insert(command.end() - 1, dependencies.begin(), dependencies.end());
    }

    std::vector<Finding> found;
    std::vector<std::string> seen;
    // Reference counted: the compiler keeps it as long as it needs it.
    llvm::IntrusiveRefCntPtr<FileManager> files(new FileManager(FileSystemOptions{}));
    tooling::ToolInvocation invocation(command, std::make_unique<Action>(options, found, seen), files.get());
    if (!invocation.run()) {
        llvm::errs() << "files_by_path_scan: " << command.back() << " does not compile with clang\n";
        return 1;
    }

    // Written whole under a new name, then renamed: a build stopped halfway
    // leaves no result that looks complete.
    const std::string part = output + ".part";
    {
        std::error_code error;
        llvm::raw_fd_ostream out(part, error);
        if (error) {
            llvm::errs() << part << ": " << error.message() << "\n";
            return 1;
        }
        std::set<std::string> written;
        for (const Finding &f : found) {
            std::string line = "call\t" + f.file + "\t" + std::to_string(f.line) + "\t" +
                               std::to_string(f.column) + "\t" + f.function + "\t" + f.call + "\t" + f.how +
                               "\t";
            for (char c : f.text)
                line += c == '\t' ? ' ' : c;
            if (written.insert(line).second)
                out << line << "\n";
        }
        std::set<std::string> files(seen.begin(), seen.end());
        for (const std::string &file : files)
            out << "seen\t" << file << "\n";
        out << "done\n";
    }
    if (std::rename(part.c_str(), output.c_str()) != 0) {
        llvm::errs() << output << ": cannot be written\n";
        return 1;
    }
    return 0;
}
