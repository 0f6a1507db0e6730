// Names every call in one translation unit that makes, opens for writing,
// truncates, renames, changes the mode of or removes a file or folder by its
// path, or changes one through a descriptor, found by what it calls in
// clang's AST (so an alias, a `using`, an `auto`, a macro, a `&&` or a member
// call through any object is the same call), in the source folders given
// only; and every call of a function of those folders that is handed a path,
// which the checker judges at the caller when the allow-list lets that
// function act by path on what it is handed. check_files_by_path.py gathers
// what it writes and applies the allow-list.
//
//   files_by_path_scan --root DIR --area DIR... --output FILE --args FILE [--depfile FILE]
//
// --args holds the compile command, one argument a line (the compiler first,
// the source last), as check_files_by_path.py derives it from the build's
// compile_commands.json. The output has a line per call,
//   call <TAB> file <TAB> line <TAB> column <TAB> function <TAB> its parameters <TAB> call name <TAB> how
//        <TAB> the parameters its path comes from <TAB> the line's text
// a line per call of a function of the folders that is handed a path,
//   own <TAB> file <TAB> line <TAB> column <TAB> function <TAB> its parameters <TAB> the callee <TAB> how
//       <TAB> the parameters the path comes from <TAB> the callee's parameters <TAB> the file defining the
//       callee, when the unit holds it <TAB> "/" when every path handed over is "/" written so, else
//       "literal=" and the callee's parameters handed one string literal, "+" between <TAB> text
// (parameters by the names of the function's first declaration, comma
// separated; those a path comes from, of a path's type, space separated) and
// one per file of the areas the unit read ("seen <TAB> file"). Files are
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
#include <cctype>
#include <cstdio>
#include <cstring>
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
// Where a muxer starts writing: one whose format writes no file through the
// context's AVIOContext (AVFMT_NOFILE: image2, segment, hls...) or wants a
// second file opens its files by the context's name (or names of its own)
// through the context's io_open, FFmpeg's own unless the code sets one. The
// format is chosen at run time (from the name, often), so the call is by
// path unless the unit sets io_open of that context to a function of its own.
const std::set<std::string> MuxerStart = {"avformat_write_header", "avformat_init_output"};
// A request to a descriptor by its number: one that sets (FS_IOC_SETFLAGS
// makes a file immutable or append-only, FICLONE overwrites it) changes the
// file whatever the descriptor was opened for. Only a request whose number
// says it only reads (_IOC_READ alone, an _IOR) is no such call.
const std::string Ioctl = "ioctl";
const unsigned IocDirShift = 30;
const unsigned IocDirMask = 3;
const unsigned IocRead = 2;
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
// What changes the file or folder a descriptor holds. Sound on a descriptor
// of a held folder, and by path on one a path was opened for (a path opened
// only to read gives a descriptor all the same), which no reading of the code
// tells apart: each is named, as are the *at calls above that change through
// a descriptor, and a row says where the descriptor is a held one.
const std::set<std::string> DescriptorChanges = {"fchmod",       "fchown",   "fsetxattr",
                                                 "fremovexattr", "futimens", "futimes"};
// POSIX's named shared memory, semaphores and message queues: made, opened or
// removed by a name in /dev/shm or /dev/mqueue, whatever the flags.
const std::set<std::string> NamedIpc = {"shm_open",   "shm_unlink", "sem_open",
                                        "sem_unlink", "mq_open",    "mq_unlink"};
// A system call by its number does whatever the number says: the AST cannot
// tell an unlink from a getpid.
const std::string SystemCall = "syscall";
// A folder opened by its path for listing: its descriptor (dirfd) leads every
// *at call through that path.
const std::set<std::string> OpendirByPath = {"opendir"};
// SQLite's own calls that run SQL text: ATTACH and VACUUM INTO open or write
// a database file by the path the text names.
const std::set<std::string> SqliteText = {"sqlite3_exec",        "sqlite3_prepare",   "sqlite3_prepare_v2",
                                          "sqlite3_prepare_v3",  "sqlite3_prepare16", "sqlite3_prepare16_v2",
                                          "sqlite3_prepare16_v3"};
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
    FileUrl,      // a network request: by path when its URL is seen to be a file: one
    Sql,          // SQL text: by path when it is seen to ATTACH or VACUUM INTO a file, or is not one literal
    UnlessTrue,   // a switch that lets others act by path unless it is the constant true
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
    // An edit of a name renames the file; a drop moves, copies or links files;
    // a model made writable lets its views do both.
    {"QFileSystemModel::setData", Rule::Always},
    {"QFileSystemModel::dropMimeData", Rule::Always},
    {"QFileSystemModel::setReadOnly", Rule::UnlessTrue},
    // The times of the file a QFile holds, whatever mode it was opened in.
    {"QFileDevice::setFileTime", Rule::Always},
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
    // The picture saved at the location given, or by a name of Qt's own in
    // the pictures folder when none is given.
    {"QCameraImageCapture::capture", Rule::Always},
    // The page saved, or printed into a PDF file, by the path given.
    {"QWebEnginePage::printToPdf", Rule::StringFirst},
    {"QWebEnginePage::save", Rule::Always},
    // Qt's file: backend writes the file a put names (and refuses a post).
    {"QNetworkAccessManager::put", Rule::FileUrl},
    {"QNetworkAccessManager::post", Rule::FileUrl},
    {"QNetworkAccessManager::sendCustomRequest", Rule::FileUrl},
    {"QSqlQuery::exec", Rule::Sql},
    {"QSqlQuery::prepare", Rule::Sql},
    {"QSqlDatabase::exec", Rule::Sql},
    // A model that runs the query it is given.
    {"QSqlQueryModel::setQuery", Rule::Sql},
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
    // Made with SQL text, it runs it at once.
    {"QSqlQuery", Rule::Sql},
    {"std::basic_ofstream", Rule::StreamAlways},
    {"std::basic_fstream", Rule::StreamMode},
    {"std::basic_ifstream", Rule::Never},
};

const int OpenWriteBits = 0x2 | 0x4 | 0x8 | 0x40; // WriteOnly, Append, Truncate, NewOnly

// The types a path can be handed over in.
const std::set<std::string> PathTypes = {"QString",
                                         "QStringRef",
                                         "QStringView",
                                         "QLatin1String",
                                         "QByteArray",
                                         "QStringList",
                                         "QDir",
                                         "QFileInfo",
                                         "QUrl",
                                         "std::basic_string",
                                         "std::basic_string_view",
                                         "std::filesystem::path",
                                         "std::experimental::filesystem::path"};

struct Finding
{
    bool own = false; // a call of this code's own function that takes a path
    std::string file;
    unsigned line = 0;
    unsigned column = 0;
    std::string function;
    std::string signature; // the parameters of the function it stands in
    std::string call;
    std::string how;
    std::string from; // those of them, of a path's type, the call's arguments come from
    // Of an own call: the callee's parameters, the file it is defined in when
    // this unit holds its definition, and "/" when every path given is "/"
    // (else "literal=a+b": the parameters handed one string literal).
    std::string calleeParameters;
    std::string calleeFile;
    std::string root;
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
        const FunctionDecl *named = nullptr;
        if (const auto *function = dyn_cast<FunctionDecl>(decl)) {
            const auto *method = dyn_cast<CXXMethodDecl>(function);
            if (!(method && method->getParent()->isLambda())) {
                name = functionName(function);
                named = function;
            }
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
        enclosing.push_back(named);
        const bool result = RecursiveASTVisitor::TraverseDecl(decl);
        enclosing.pop_back();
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
        // A member operator takes its object as the first argument.
        const unsigned shift = isa<CXXOperatorCallExpr>(call) && isa<CXXMethodDecl>(function) ? 1 : 0;
        if (isOwnPathTaker(function)) {
            ownCall(function, call->getArgs() + shift, call->getNumArgs() - shift, objectOf(call),
                    call->getExprLoc());
            return true;
        }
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
        if (isOwnPathTaker(construct->getConstructor())) {
            ownCall(construct->getConstructor(), construct->getArgs(), construct->getNumArgs(), nullptr,
                    where);
            return true;
        }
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

    // SQL that attaches or writes a database file by the path it names, kept
    // where no call that runs it is seen (a constant, a helper's argument):
    // named where it stands, unless a call that runs it named it already.
    bool VisitStringLiteral(StringLiteral *literal)
    {
        const SourceLocation where = literal->getBeginLoc();
        if (!inAreas(where))
            return true;
        const std::string statement = sqlStatement(literalText(literal), true);
        if (statement.empty())
            return true;
        const SourceLocation expansion = sources.getExpansionLoc(where);
        const size_t before = found.size();
        report(
            expansion, "SQL " + statement,
            "SQL that opens or writes a database file by the path it names, kept for a call not seen here");
        if (found.size() > before) {
            pendingLiterals.emplace_back(expansion.getRawEncoding(), found.back());
            found.pop_back();
        }
        return true;
    }

    // The kept SQL no call named, once the unit is walked.
    void finish()
    {
        for (const auto &pending : pendingLiterals) {
            if (!consumedLiterals.count(pending.first))
                found.push_back(pending.second);
        }
        pendingLiterals.clear();
        for (const auto &pending : pendingMuxers) {
            if (!pending.first || !ownOpeners.count(pending.first))
                found.push_back(pending.second);
        }
        pendingMuxers.clear();
    }

    // A muxer context whose io_open the code sets to a function of its own:
    // every file the muxer asks for by name goes through that function,
    // which is judged where it stands (the recorder's refuses them all).
    bool VisitBinaryOperator(BinaryOperator *op)
    {
        if (op->getOpcode() != BO_Assign || !inAreas(op->getExprLoc()))
            return true;
        const auto *member = dyn_cast<MemberExpr>(op->getLHS()->IgnoreParenImpCasts());
        const auto *field = member ? dyn_cast<FieldDecl>(member->getMemberDecl()) : nullptr;
        if (!field || field->getName() != "io_open" || field->getParent()->getName() != "AVFormatContext")
            return true;
        const Expr *value = op->getRHS()->IgnoreParenImpCasts();
        if (const auto *taken = dyn_cast<UnaryOperator>(value)) {
            if (taken->getOpcode() == UO_AddrOf)
                value = taken->getSubExpr()->IgnoreParenImpCasts();
        }
        const auto *ref = dyn_cast<DeclRefExpr>(value);
        const auto *function = ref ? dyn_cast<FunctionDecl>(ref->getDecl()) : nullptr;
        if (!function || !declaredInAreas(function))
            return true;
        if (const ValueDecl *key = contextKey(member->getBase()))
            ownOpeners.insert(key);
        return true;
    }

    // The variable or member that holds a muxer context.
    static const ValueDecl *contextKey(const Expr *expr)
    {
        expr = expr->IgnoreParenImpCasts();
        if (const auto *ref = dyn_cast<DeclRefExpr>(expr))
            return ref->getDecl();
        if (const auto *member = dyn_cast<MemberExpr>(expr))
            return member->getMemberDecl();
        if (const auto *unary = dyn_cast<UnaryOperator>(expr)) {
            if (unary->getOpcode() == UO_Deref)
                return contextKey(unary->getSubExpr());
        }
        return nullptr;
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

    bool isPathType(QualType type) const
    {
        type = type.getNonReferenceType();
        if (type->isPointerType())
            return type->getPointeeType()->isAnyCharacterType();
        const CXXRecordDecl *record = type->getAsCXXRecordDecl();
        return record && PathTypes.count(recordName(record, *policy)) > 0;
    }

    // A function of this code's own that is handed a path: whether what it
    // does with it is allowed is judged at its callers too (the checker
    // knows from the allow-list which of them do something by path with it).
    // Moc's functions (tr) and lambdas are no such function.
    bool isOwnPathTaker(const FunctionDecl *function) const
    {
        if (!declaredInAreas(function) || function->getLocation().isMacroID())
            return false;
        if (const auto *method = dyn_cast<CXXMethodDecl>(function)) {
            if (method->getParent()->isLambda())
                return false;
        }
        for (const ParmVarDecl *parameter : function->parameters()) {
            if (isPathType(parameter->getType()))
                return true;
        }
        return false;
    }

    // The names of a function's parameters as its first declaration gives
    // them (every unit sees the same one), "_" for one without a name.
    std::string parameterNames(const FunctionDecl *function) const
    {
        function = function->getCanonicalDecl();
        std::string out;
        for (const ParmVarDecl *parameter : function->parameters()) {
            if (!out.empty())
                out += ", ";
            out += parameter->getName().empty() ? std::string("_") : parameter->getName().str();
        }
        return out;
    }

    static const Expr *objectOf(const CallExpr *call)
    {
        if (const auto *member = dyn_cast<CXXMemberCallExpr>(call))
            return member->getImplicitObjectArgument();
        return nullptr;
    }

    // The text an argument is written with, spaces left out.
    std::string writtenText(const Expr *expr) const
    {
        const SourceRange range = expr->getSourceRange();
        if (range.isInvalid())
            return {};
        const CharSourceRange expansion = sources.getExpansionRange(range);
        const StringRef text = Lexer::getSourceText(expansion, sources, context.getLangOpts());
        std::string out;
        for (char c : text) {
            if (c != ' ' && c != '\t' && c != '\n' && c != '\r')
                out += c;
        }
        return out;
    }

    // "/" written as itself: nobody re-points it.
    bool writtenAsRoot(const Expr *expr) const
    {
        if (isa<CXXDefaultArgExpr>(expr->IgnoreParenImpCasts()))
            return false;
        std::string text = writtenText(expr);
        for (const char *wrapper : {"QStringLiteral", "QLatin1String", "QString::fromLatin1",
                                    "QString::fromUtf8", "QString", "QByteArrayLiteral", "QByteArray"}) {
            const std::string head = std::string(wrapper) + "(";
            if (startsWith(text, head) && text.back() == ')') {
                text = text.substr(head.size(), text.size() - head.size() - 1);
                break;
            }
        }
        return text == "\"/\"";
    }

    // A call of this code's own function that is handed a path (or the
    // function named, not called: args is null then). The checker judges it
    // at this caller when the allow-list lets that function act by path on
    // what it is given.
    void ownCall(const FunctionDecl *function, const Expr *const *args, unsigned count, const Expr *object,
                 SourceLocation where)
    {
        bool root = args != nullptr;
        bool anyPath = false;
        std::string literals; // the callee's parameters handed one string literal
        const FunctionDecl *first = function->getCanonicalDecl();
        // The path comes from what is handed as one (another argument, a query
        // or a buffer the caller also fills from a parameter, hands none).
        std::vector<const Expr *> given;
        for (unsigned i = 0; args && i < count; ++i) {
            if (i < function->getNumParams() && isPathType(function->getParamDecl(i)->getType())) {
                given.push_back(args[i]);
                anyPath = true;
                root = root && writtenAsRoot(args[i]);
                if (oneLiteral(args[i])) {
                    const StringRef parameter = first->getParamDecl(i)->getName();
                    literals += (literals.empty() ? "" : "+") +
                                (parameter.empty() ? std::string("_") : parameter.str());
                }
            }
        }
        if (object)
            given.push_back(object);
        const size_t before = found.size();
        report(where, functionName(function), "hands a path to a function of this code's own",
               fromParameters(given));
        if (found.size() == before)
            return;
        Finding &finding = found.back();
        finding.own = true;
        finding.calleeParameters = parameterNames(function);
        const FunctionDecl *definition = nullptr;
        if (function->hasBody(definition) && definition) {
            const FileEntry *entry = sources.getFileEntryForID(
                sources.getFileID(sources.getExpansionLoc(definition->getLocation())));
            if (entry) {
                std::string path = std::string(entry->tryGetRealPathName());
                if (path.empty())
                    path = realPath(std::string(entry->getName()));
                finding.calleeFile = relative(options, path);
            }
        }
        finding.root = !anyPath ? "" : root ? "/" : literals.empty() ? "" : "literal=" + literals;
    }

    // What flows into an expression, as far as the function it stands in
    // shows: its parameters, the string literals and the functions called,
    // following the variables it names to their initialisers and to what the
    // function assigns to them or hands to their members.
    struct Flow
    {
        std::set<unsigned> parameters; // indexes in the function's parameters
        std::vector<const StringLiteral *> literals;
        std::set<std::string> calls;
    };

    class Gatherer : public RecursiveASTVisitor<Gatherer>
    {
    public:
        Gatherer(const Visitor &outer, Flow &flow) : outer(outer), flow(flow) {}
        bool shouldVisitImplicitCode() const { return true; }

        // A number carries no path nor text: what flows only into a count, a
        // size or an id (a list's length of placeholders) is not followed.
        bool TraverseStmt(Stmt *statement, DataRecursionQueue *queue = nullptr)
        {
            if (const auto *expr = dyn_cast_or_null<Expr>(statement)) {
                if (!expr->isTypeDependent() && !expr->getType().isNull()) {
                    const QualType type = expr->getType().getCanonicalType();
                    if ((type->isIntegralOrEnumerationType() && !type->isAnyCharacterType()) ||
                        type->isRealFloatingType())
                        return true;
                }
            }
            return RecursiveASTVisitor::TraverseStmt(statement, queue);
        }

        bool VisitDeclRefExpr(DeclRefExpr *ref)
        {
            const auto *variable = dyn_cast<VarDecl>(ref->getDecl());
            if (!variable || !seen.insert(variable).second)
                return true;
            if (const auto *parameter = dyn_cast<ParmVarDecl>(variable)) {
                const FunctionDecl *current = outer.currentFunction();
                if (current && parameter->getDeclContext() == current &&
                    outer.isPathType(parameter->getType()))
                    flow.parameters.insert(parameter->getFunctionScopeIndex());
                // What the function writes where a parameter points (an
                // out-parameter it fills) flows in too.
                for (const Expr *written : outer.writesTo(variable))
                    TraverseStmt(const_cast<Expr *>(written));
                return true;
            }
            if (const Expr *init = variable->getAnyInitializer())
                TraverseStmt(const_cast<Expr *>(init));
            for (const Expr *written : outer.writesTo(variable))
                TraverseStmt(const_cast<Expr *>(written));
            return true;
        }

        bool VisitStringLiteral(StringLiteral *literal)
        {
            if (std::find(flow.literals.begin(), flow.literals.end(), literal) == flow.literals.end())
                flow.literals.push_back(literal);
            return true;
        }

        bool VisitCallExpr(CallExpr *call)
        {
            if (const FunctionDecl *function = call->getDirectCallee())
                flow.calls.insert(outer.calleeName(function));
            return true;
        }

    private:
        const Visitor &outer;
        Flow &flow;
        std::set<const VarDecl *> seen;
    };

    const FunctionDecl *currentFunction() const { return enclosing.empty() ? nullptr : enclosing.back(); }

    Flow flowInto(const std::vector<const Expr *> &exprs) const
    {
        Flow flow;
        Gatherer gatherer(*this, flow);
        for (const Expr *expr : exprs) {
            if (expr)
                gatherer.TraverseStmt(const_cast<Expr *>(expr));
        }
        return flow;
    }

    // The parameters of a path's type of the function the expressions stand
    // in that flow into them, by the names of its first declaration.
    std::string fromParameters(const std::vector<const Expr *> &exprs) const
    {
        const FunctionDecl *current = currentFunction();
        if (!current)
            return {};
        const Flow flow = flowInto(exprs);
        const FunctionDecl *first = current->getCanonicalDecl();
        std::string out;
        for (unsigned index : flow.parameters) {
            if (index >= first->getNumParams())
                continue;
            if (!out.empty())
                out += " ";
            const StringRef name = first->getParamDecl(index)->getName();
            out += name.empty() ? std::string("_") : name.str();
        }
        return out;
    }

    // The expressions the current function writes into a variable of its own:
    // assigned to it (or a member of it), or handed to one of its members.
    const std::vector<const Expr *> &writesTo(const VarDecl *variable) const
    {
        static const std::vector<const Expr *> none;
        const WritesOf *known = writesOfCurrent();
        if (!known)
            return none;
        auto entry = known->into.find(variable);
        return entry == known->into.end() ? none : entry->second;
    }

    // Whether the current function changes a variable of its own otherwise
    // than by giving it a whole new value ("="): appends to it, hands it to
    // a call that may fill it, takes its address or a reference to it.
    bool reshapedHere(const VarDecl *variable) const
    {
        const WritesOf *known = writesOfCurrent();
        return !known || known->reshaped.count(variable) > 0;
    }

    struct WritesOf
    {
        std::map<const VarDecl *, std::vector<const Expr *>> into;
        std::set<const VarDecl *> reshaped;
    };

    const WritesOf *writesOfCurrent() const
    {
        const FunctionDecl *current = currentFunction();
        if (!current || !current->hasBody())
            return nullptr;
        auto known = writes.find(current);
        if (known == writes.end()) {
            Writes collector;
            collector.TraverseStmt(current->getBody());
            known =
                writes.emplace(current, WritesOf{std::move(collector.into), std::move(collector.reshaped)})
                    .first;
        }
        return &known->second;
    }

    static const VarDecl *rootVariable(const Expr *expr)
    {
        while (expr) {
            expr = expr->IgnoreParenImpCasts();
            if (const auto *ref = dyn_cast<DeclRefExpr>(expr))
                return dyn_cast<VarDecl>(ref->getDecl());
            if (const auto *member = dyn_cast<MemberExpr>(expr))
                expr = member->getBase();
            else if (const auto *subscript = dyn_cast<ArraySubscriptExpr>(expr))
                expr = subscript->getBase();
            else if (const auto *unary = dyn_cast<UnaryOperator>(expr))
                expr = unary->getSubExpr();
            else
                return nullptr;
        }
        return nullptr;
    }

    class Writes : public RecursiveASTVisitor<Writes>
    {
    public:
        bool shouldVisitImplicitCode() const { return true; }

        bool VisitBinaryOperator(BinaryOperator *op)
        {
            if (op->isAssignmentOp())
                add(op->getLHS(), op->getRHS(), op->getOpcode() == BO_Assign);
            return true;
        }

        bool VisitCXXOperatorCallExpr(CXXOperatorCallExpr *call)
        {
            const OverloadedOperatorKind kind = call->getOperator();
            const bool writes = kind == OO_Equal || kind == OO_PlusEqual || kind == OO_LessLess ||
                                kind == OO_PipeEqual || kind == OO_AmpEqual;
            if (writes && call->getNumArgs() > 0) {
                for (unsigned i = 1; i < call->getNumArgs(); ++i)
                    add(call->getArg(0), call->getArg(i), kind == OO_Equal);
            }
            return true;
        }

        // Its address or a reference that may change it, kept: what is done
        // through them is not followed.
        bool VisitUnaryOperator(UnaryOperator *op)
        {
            if (op->getOpcode() == UO_AddrOf) {
                if (const VarDecl *variable = rootVariable(op->getSubExpr()))
                    reshaped.insert(variable);
            }
            return true;
        }

        bool VisitVarDecl(VarDecl *declared)
        {
            const QualType type = declared->getType();
            if (!type->isReferenceType() || type.getNonReferenceType().isConstQualified() ||
                !declared->getInit())
                return true;
            if (const VarDecl *variable = rootVariable(declared->getInit()))
                reshaped.insert(variable);
            return true;
        }

        bool VisitCXXMemberCallExpr(CXXMemberCallExpr *call)
        {
            const CXXMethodDecl *method = call->getMethodDecl();
            if (method && method->isConst())
                return true;
            for (const Expr *arg : call->arguments())
                add(call->getImplicitObjectArgument(), arg);
            return true;
        }

        // A variable handed to a call by its address, as a pointer to what
        // may be written or by a reference that is not const may be filled
        // with what else the call is given.
        bool VisitCallExpr(CallExpr *call)
        {
            if (isa<CXXOperatorCallExpr>(call))
                return true;
            const FunctionDecl *callee = call->getDirectCallee();
            const unsigned count = call->getNumArgs();
            for (unsigned i = 0; i < count; ++i) {
                const Expr *arg = call->getArg(i)->IgnoreParenImpCasts();
                bool filled = false;
                if (const auto *unary = dyn_cast<UnaryOperator>(arg))
                    filled = unary->getOpcode() == UO_AddrOf;
                if (!filled && arg->getType()->isPointerType())
                    filled = !arg->getType()->getPointeeType().isConstQualified();
                if (!filled && callee && i < callee->getNumParams()) {
                    const QualType type = callee->getParamDecl(i)->getType();
                    filled = type->isLValueReferenceType() && !type.getNonReferenceType().isConstQualified();
                }
                if (!filled)
                    continue;
                for (unsigned j = 0; j < count; ++j) {
                    if (j != i)
                        add(arg, call->getArg(j));
                }
            }
            return true;
        }

        // `whole`: an "=" that gives the variable (not a member of it) a new value.
        void add(const Expr *target, const Expr *value, bool whole = false)
        {
            if (const VarDecl *variable = rootVariable(target)) {
                into[variable].push_back(value);
                if (!whole || !isa<DeclRefExpr>(target->IgnoreParenImpCasts()))
                    reshaped.insert(variable);
            }
        }

        std::map<const VarDecl *, std::vector<const Expr *>> into;
        std::set<const VarDecl *> reshaped;
    };

    static std::string literalText(const StringLiteral *literal)
    {
        if (literal->getCharByteWidth() == 1)
            return literal->getString().str();
        std::string out;
        for (unsigned i = 0; i < literal->getLength(); ++i) {
            const uint32_t unit = literal->getCodeUnit(i);
            out += unit < 128 ? char(unit) : '?';
        }
        return out;
    }

    static std::string lower(std::string text)
    {
        for (char &c : text)
            c = char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        return text;
    }

    static bool isWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

    // The position after the word `word` in `text` from `from` on, or npos.
    static size_t findWord(const std::string &text, const std::string &word, size_t from = 0)
    {
        for (size_t at = text.find(word, from); at != std::string::npos; at = text.find(word, at + 1)) {
            const size_t end = at + word.size();
            if ((at == 0 || !isWordChar(text[at - 1])) && (end == text.size() || !isWordChar(text[end])))
                return end;
        }
        return std::string::npos;
    }

    // "ATTACH" or "VACUUM INTO" when SQL text opens or writes a database file
    // by a path it names: in the text a call runs, the words anywhere; in a
    // string kept elsewhere (`statementOnly`), only as a statement reads them
    // (ATTACH followed by DATABASE or by what names the file), so that prose
    // that says "attach" is not taken for SQL.
    static std::string sqlStatement(const std::string &text, bool statementOnly)
    {
        const std::string sql = lower(text);
        for (size_t end = findWord(sql, "attach"); end != std::string::npos;
             end = findWord(sql, "attach", end)) {
            if (!statementOnly)
                return "ATTACH";
            size_t next = end;
            while (next < sql.size() && std::isspace(static_cast<unsigned char>(sql[next])))
                ++next;
            if (next == end || next == sql.size())
                continue;
            if (sql.compare(next, 8, "database") == 0 || std::strchr("'\"?:@$(", sql[next]))
                return "ATTACH";
        }
        const size_t vacuum = findWord(sql, "vacuum");
        if (vacuum != std::string::npos && findWord(sql, "into", vacuum) != std::string::npos)
            return "VACUUM INTO";
        return {};
    }

    // Why running SQL text acts by path: the literals that flow into it ATTACH
    // or VACUUM INTO a file; empty when they do not, or when none is seen.
    std::string sqlProblem(const Expr *text, std::string *name) const
    {
        const Flow flow = flowInto({text});
        std::string joined;
        for (const StringLiteral *literal : flow.literals)
            joined += literalText(literal) + " ";
        const std::string statement = sqlStatement(joined, false);
        if (statement.empty())
            return {};
        for (const StringLiteral *literal : flow.literals)
            consumedLiterals.insert(sources.getExpansionLoc(literal->getBeginLoc()).getRawEncoding());
        *name += " " + statement;
        return "SQL that opens or writes a database file by the path it names";
    }

    // Why running SQL text may act by path: it names a file (sqlProblem), or
    // it is not one string literal, so a piece of it from elsewhere (a
    // name, a caller's text) may ATTACH or VACUUM INTO a file, or be SQL of
    // someone else's. Values go in as bound values; a piece of the code's own
    // (a table's name) gets a row.
    std::string sqlTextProblem(const Expr *text, std::string *name) const
    {
        std::string why = sqlProblem(text, name);
        if (!why.empty() || oneLiteral(text))
            return why;
        *name += " joined";
        joinedText = text;
        return "SQL text that is not one string literal (joined from pieces, or handed over): a piece may "
               "ATTACH or VACUUM INTO a file by its path";
    }

    // Whether an expression is one string literal as far as the function it
    // stands in shows: a literal (QStringLiteral, QLatin1String, a QString or
    // QByteArray made of one, a choice between two), a constant made of one,
    // or a variable of the function's own that is only ever given such a
    // value whole; empty text counts as one. A parameter, a member, a call
    // that joins (arg, +, append) or a variable changed otherwise is none.
    bool oneLiteral(const Expr *expr, int depth = 0) const
    {
        if (!expr || depth > 16)
            return false;
        for (;;) {
            const Expr *inner = expr->IgnoreParenImpCasts();
            if (const auto *bound = dyn_cast<CXXBindTemporaryExpr>(inner))
                inner = bound->getSubExpr();
            else if (const auto *cast = dyn_cast<ExplicitCastExpr>(inner))
                inner = cast->getSubExpr();
            else if (const auto *given = dyn_cast<CXXDefaultArgExpr>(inner))
                inner = given->getExpr();
            if (inner == expr)
                break;
            expr = inner;
        }
        if (isa<StringLiteral>(expr))
            return true;
        if (const auto *conditional = dyn_cast<AbstractConditionalOperator>(expr))
            return oneLiteral(conditional->getTrueExpr(), depth + 1) &&
                   oneLiteral(conditional->getFalseExpr(), depth + 1);
        if (const auto *construct = dyn_cast<CXXConstructExpr>(expr)) {
            // Made of its first argument alone (the others left to their
            // defaults), or empty.
            const unsigned count = construct->getNumArgs();
            for (unsigned i = 1; i < count; ++i) {
                if (!isa<CXXDefaultArgExpr>(construct->getArg(i)))
                    return false;
            }
            return count == 0 || oneLiteral(construct->getArg(0), depth + 1);
        }
        if (const auto *call = dyn_cast<CallExpr>(expr)) {
            const FunctionDecl *function = call->getDirectCallee();
            if (!function)
                return false;
            const auto *method = dyn_cast<CXXMethodDecl>(function);
            // QStringLiteral and QByteArrayLiteral: a lambda that returns
            // the literal it holds.
            if (method && method->getParent()->isLambda())
                return fromMacro(call->getBeginLoc(), "QStringLiteral") ||
                       fromMacro(call->getBeginLoc(), "QByteArrayLiteral");
            // The same text in another form.
            static const std::set<std::string> sameText = {"constData", "data",        "c_str",      "toUtf8",
                                                           "toLatin1",  "toLocal8Bit", "toStdString"};
            if (const auto *member = dyn_cast<CXXMemberCallExpr>(call)) {
                if (isa<CXXConversionDecl>(function) ||
                    (call->getNumArgs() == 0 && sameText.count(function->getNameAsString())))
                    return oneLiteral(member->getImplicitObjectArgument(), depth + 1);
                return false;
            }
            static const std::set<std::string> fromText = {"QString::fromLatin1", "QString::fromUtf8",
                                                           "QString::fromLocal8Bit",
                                                           "QString::fromStdString"};
            if (method && method->isStatic() && fromText.count(calleeName(function)) &&
                call->getNumArgs() >= 1) {
                for (unsigned i = 1; i < call->getNumArgs(); ++i) {
                    if (!isa<CXXDefaultArgExpr>(call->getArg(i)))
                        return false;
                }
                return oneLiteral(call->getArg(0), depth + 1);
            }
            return false;
        }
        const ValueDecl *named = nullptr;
        if (const auto *ref = dyn_cast<DeclRefExpr>(expr))
            named = ref->getDecl();
        else if (const auto *member = dyn_cast<MemberExpr>(expr))
            named = member->getMemberDecl();
        const auto *variable = dyn_cast_or_null<VarDecl>(named);
        if (!variable || isa<ParmVarDecl>(variable))
            return false;
        if (variable->isConstexpr() || variable->getType().isConstant(context)) {
            const Expr *init = variable->getAnyInitializer();
            return init && oneLiteral(init, depth + 1);
        }
        // A variable of the function's own, given only such values whole.
        const FunctionDecl *current = currentFunction();
        if (!current || !variable->isLocalVarDecl() || reshapedHere(variable))
            return false;
        if (const Expr *init = variable->getInit()) {
            if (!oneLiteral(init, depth + 1))
                return false;
        }
        for (const Expr *written : writesTo(variable)) {
            if (!oneLiteral(written, depth + 1))
                return false;
        }
        return true;
    }

    // Why a network request acts on a file: its URL is seen to be a file:
    // one (QUrl::fromLocalFile, QUrl::fromUserInput, a "file:" text, the
    // scheme set to "file").
    std::string fileUrlProblem(const Expr *request, std::string *name) const
    {
        const Flow flow = flowInto({request});
        bool file = flow.calls.count("QUrl::fromLocalFile") || flow.calls.count("QUrl::fromUserInput");
        for (const StringLiteral *literal : flow.literals) {
            std::string text = lower(literalText(literal));
            text.erase(0, text.find_first_not_of(" \t\r\n"));
            if (text == "file" || startsWith(text, "file:"))
                file = true;
        }
        if (!file)
            return {};
        *name += " file:";
        return "to a file: URL, the local file it names";
    }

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

    // std::filesystem's, and the same calls of the Filesystem TS that came
    // before it (std::experimental::filesystem).
    bool isFilesystemFunction(const FunctionDecl *function) const
    {
        if (isa<CXXMethodDecl>(function) || !Filesystem.count(function->getNameAsString()))
            return false;
        const std::string name = qualifiedName(function);
        return startsWith(name, "std::filesystem::") || startsWith(name, "std::experimental::filesystem::");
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
    // Through a descriptor (`byPath` false) a folder or handle opened only to
    // read is no change: what is changed through it is named where it is.
    std::string openFlagsProblem(const Expr *flags, bool byPath = true) const
    {
        llvm::APSInt value;
        if (!constantInt(flags, value))
            return "flags that are no constant";
        const int64_t bits = value.getExtValue();
        if ((bits & O_ACCMODE) != O_RDONLY)
            return "opened for writing";
        if (bits & (O_CREAT | O_TRUNC))
            return "made or truncated";
        if (byPath && (bits & (O_DIRECTORY | O_PATH)))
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
               FopenByPath.count(plain) || AvioOpen.count(plain) || MuxerStart.count(plain) ||
               plain == Ioctl || AtCalls.count(plain) || plain == "bind" || DescriptorChanges.count(plain) ||
               NamedIpc.count(plain) || plain == SystemCall || OpendirByPath.count(plain) ||
               SqliteText.count(plain);
    }

    // Why `function`, called with `args`, acts on a path; empty when it does
    // not. *name is what the report calls it.
    // `args` is null for a function named, not called: what it will be given
    // cannot be seen, so a rule that looks at the arguments names it.
    std::string problem(const FunctionDecl *function, const CallExpr *call, const Expr *const *args,
                        unsigned count, std::string *name) const
    {
        if (declaredInAreas(function))
            return {}; // a function of this code's own, judged where it calls
        *name = calleeName(function);
        const std::string plain = function->getNameAsString();
        const bool reference = args == nullptr;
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
                if (method->getNumParams() != 1)
                    return {};
                if (reference) {
                    *name += " for writing";
                    return "the mode it will be given cannot be seen";
                }
                if (count < 1)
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
            case Rule::UnlessTrue: {
                llvm::APSInt value;
                if (reference || count < 1 || !constantInt(args[0], value))
                    return "a switch that is no constant";
                return value.getBoolValue() ? std::string()
                                            : "lets its views rename, move and remove by path";
            }
            case Rule::FileUrl:
                // A reference shows no URL: as a get, it is not named.
                return reference || count < 1 ? std::string() : fileUrlProblem(args[0], name);
            case Rule::Sql:
                if (reference || count < 1 || !firstParameterIsString(method, *policy))
                    return {};
                return sqlTextProblem(args[0], name);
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
        if (NamedIpc.count(plain))
            return "by a name in /dev/shm or /dev/mqueue";
        if (plain == SystemCall)
            return "a system call by its number: what it does cannot be seen";
        if (DescriptorChanges.count(plain))
            return "changes what a descriptor holds: by path unless the descriptor is a held one";
        if (OpendirByPath.count(plain)) {
            if (count >= 1 && isRootLiteral(args[0]))
                return {};
            return "a folder opened by path";
        }
        if (SqliteText.count(plain)) {
            if (reference || count < 2)
                return {};
            return sqlTextProblem(args[1], name);
        }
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
        if (MuxerStart.count(plain))
            return "a muxer opens its own files by name (a format with AVFMT_NOFILE, a second file) through "
                   "FFmpeg's io_open, which the unit does not set to a function of its own for this context";
        if (plain == Ioctl) {
            llvm::APSInt value;
            if (count < 2 || !constantInt(args[1], value))
                return "a request that is no constant: it may change the file the descriptor holds";
            const uint64_t request = value.getZExtValue();
            if (((request >> IocDirShift) & IocDirMask) == IocRead)
                return {};
            return "a request that may change the file the descriptor holds (FS_IOC_SETFLAGS), whatever it "
                   "was opened for";
        }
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
            if (AtCallsThatRead.count(plain))
                return {};
            const bool opens = plain.compare(0, 6, "openat") == 0 || plain.compare(0, 8, "__openat") == 0;
            if (byPath) {
                if (!opens)
                    return "by path (AT_FDCWD)";
                if (count < 3)
                    return "flags that are no constant";
                if (isRootLiteral(args[1]))
                    return {};
                const std::string why = openFlagsProblem(args[2]);
                return why.empty() ? std::string() : why + " (AT_FDCWD)";
            }
            // Through a descriptor: sound in a held folder, by path in one a
            // path was opened for; named so a row says which.
            std::string why = "changes through a descriptor: by path unless it is a held folder's";
            if (opens) {
                if (count < 3)
                    why = "flags that are no constant, through a descriptor";
                else if ((why = openFlagsProblem(args[2], false)).empty())
                    return {};
                else
                    why += " through a descriptor";
            }
            *name += "(fd)";
            return why;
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
        case Rule::Sql:
            return firstParameterIsString(constructor, *policy) && construct->getNumArgs() > 0
                       ? sqlTextProblem(construct->getArg(0), name)
                       : std::string();
        default:
            return {};
        }
    }

    // The arguments and the object of a call, whose sources tell whether the
    // path comes from the function's parameters.
    static std::vector<const Expr *> inputs(const Expr *const *args, unsigned count, const Expr *object)
    {
        std::vector<const Expr *> out(args, args + count);
        if (object)
            out.push_back(object);
        return out;
    }

    // A change through a descriptor: what decides is where the descriptor
    // came from, not the name it is given (a name in a held folder is the
    // sound form), so no parameter is said to hand it a path.
    static bool joined(const std::string &name)
    {
        static const std::string mark = " joined";
        return name.size() > mark.size() && name.compare(name.size() - mark.size(), mark.size(), mark) == 0;
    }

    static bool throughDescriptor(const std::string &name)
    {
        return DescriptorChanges.count(name) || name == Ioctl ||
               (name.size() > 4 && name.compare(name.size() - 4, 4, "(fd)") == 0);
    }

    void judgeCall(const FunctionDecl *function, const CallExpr *call, SourceLocation where)
    {
        std::string name;
        const std::string why = problem(function, call, call->getArgs(), call->getNumArgs(), &name);
        if (!why.empty()) {
            const size_t before = found.size();
            // Joined SQL comes from its text, not from the query it runs on.
            report(where, name, why,
                   throughDescriptor(name) ? std::string()
                   : joined(name)
                       ? fromParameters({joinedText})
                       : fromParameters(inputs(call->getArgs(), call->getNumArgs(), objectOf(call))));
            // Judged once the unit is walked: what sets io_open may come later.
            if (MuxerStart.count(name) && found.size() > before && call->getNumArgs() > 0) {
                pendingMuxers.emplace_back(contextKey(call->getArg(0)), found.back());
                found.pop_back();
            }
        } else if (!judged(function))
            through(function, where, inputs(call->getArgs(), call->getNumArgs(), objectOf(call)));
    }

    void judgeConstruction(const CXXConstructorDecl *constructor, const CXXConstructExpr *construct,
                           SourceLocation where)
    {
        std::string name;
        const std::string why = constructionProblem(constructor, construct, &name);
        if (!why.empty())
            report(where, name, why,
                   joined(name)
                       ? fromParameters({joinedText})
                       : fromParameters(inputs(construct->getArgs(), construct->getNumArgs(), nullptr)));
        else if (!judged(constructor))
            through(constructor, where, inputs(construct->getArgs(), construct->getNumArgs(), nullptr));
    }

    void judgeReference(const FunctionDecl *function, SourceLocation where)
    {
        if (isOwnPathTaker(function)) {
            ownCall(function, nullptr, 0, nullptr, where);
            return;
        }
        std::string name;
        const std::string why = problem(function, nullptr, nullptr, 0, &name);
        if (why.empty())
            return;
        // Named without a call, nothing tells what it will be given: it counts.
        report(where, name, "named, not called: whatever calls it acts by path (" + why + ")");
    }

    // A template of the libraries (std::make_unique<QSaveFile>, a container's
    // emplace) may make or call, on this code's behalf, what this code may
    // not make or call itself: what its instantiation does counts here.
    void through(const FunctionDecl *function, SourceLocation where, const std::vector<const Expr *> &given)
    {
        const auto &entries = insideOf(function);
        if (entries.empty())
            return;
        const std::string from = fromParameters(given);
        for (const auto &entry : entries)
            report(where, entry.first, entry.second + " (inside " + functionName(function) + ")", from);
    }

    const std::vector<std::pair<std::string, std::string>> &insideOf(const FunctionDecl *function);

    void report(SourceLocation where, const std::string &call, const std::string &how,
                const std::string &from = std::string())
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
        if (const FunctionDecl *current = currentFunction())
            finding.signature = parameterNames(current);
        finding.call = call;
        finding.how = how;
        finding.from = from;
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
    // The named function each walked declaration stands in (null at
    // namespace scope), beside `functions`.
    std::vector<const FunctionDecl *> enclosing;
    mutable std::set<unsigned> consumedAtFdcwd;
    mutable std::set<unsigned> consumedLiterals;
    std::vector<std::pair<unsigned, Finding>> pendingLiterals;
    // Muxer starts, by the context they start, and the contexts whose
    // io_open is set to a function of the code's own.
    std::vector<std::pair<const ValueDecl *, Finding>> pendingMuxers;
    std::set<const ValueDecl *> ownOpeners;
    // The text of the last SQL named joined, whose parameters it comes from.
    mutable const Expr *joinedText = nullptr;
    mutable std::map<const FunctionDecl *, WritesOf> writes;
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
        visitor.finish();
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
            std::string line = std::string(f.own ? "own" : "call") + "\t" + f.file + "\t" +
                               std::to_string(f.line) + "\t" + std::to_string(f.column) + "\t" + f.function +
                               "\t" + f.signature + "\t" + f.call + "\t" + f.how + "\t" + f.from + "\t";
            if (f.own)
                line += f.calleeParameters + "\t" + f.calleeFile + "\t" + f.root + "\t";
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
