#pragma once

// The camera model families of the Braxel product line: the one place that names
// them. Everything that needs a family name, platform code or built-in model
// list (the model look-ups, the per-camera CGI session, the camera simulator,
// the tests) takes it from here.

#include <array>

namespace ModelFamilies {

// CGI command dialects, by the path word of their commands.
enum Dialect
{
    DialectStorks = 0,
    DialectWebui = 1,
    DialectCgiBin = 2,
    DialectUnknown = 3
};

// The longest texts a camera names itself with, as the fields of its
// discovery answer hold them: a MAC address of six bytes, written
// "xx:xx:xx:xx:xx:xx"; a model name of 32 and a firmware version of 148
// bytes of UTF-8. A reply with a longer one comes from no camera.
constexpr int macTextChars = 17;
constexpr int modelTextBytes = 32;
constexpr int firmwareTextBytes = 148;

constexpr int FamilyCount = 7;
// The family index of a model that belongs to no family.
constexpr int NoFamily = 7;

struct Family
{
    int index;
    const char *name;         // "<SERIES>_MODEL"
    const char *platformCode; // lower-case code used by "SupportModelList.cfg"
    Dialect dialect;
    const char *const *models; // null-terminated built-in model list
};

namespace detail {
constexpr const char *kestrel[] = {"BX-K100", "BX-K110", "BX-K200", "BX-K120",
                                   "BX-K130", "BX-K210", "BX-K220", nullptr};
// "Tracking Camera" is what a webui camera reports itself as when its own
// model name is missing or belongs to another family, so it stays webui.
constexpr const char *osprey[] = {"BX-O300", "BX-O310",         "BX-O320", "BX-O330", "BX-O340",
                                  "BX-O350", "BX-O360",         "BX-O370", "BX-O380", "BX-O390",
                                  "BX-O395", "Tracking Camera", nullptr};
constexpr const char *heron[] = {"BX-H400", "BX-H410", "BX-H420", "BX-H430", "BX-H440", "BX-H450", "BX-H460",
                                 "BX-H470", "BX-H480", "BX-H405", "BX-H415", "BX-H425", "BX-H435", "BX-H445",
                                 "BX-H455", "BX-H465", "BX-H475", "BX-H485", "BX-H402", "BX-H412", "BX-H422",
                                 "BX-H432", "BX-H442", "BX-H452", "BX-H462", "BX-H472", "BX-H482", nullptr};
constexpr const char *falcon[] = {"BX-F500", "BX-F510", "BX-F520", "BX-F530", nullptr};
constexpr const char *merlin[] = {"BX-M600", "BX-M610", "BX-M620", "BX-M630", "BX-M640", "BX-M650", "BX-M660",
                                  "BX-M670", "BX-M680", "BX-M605", "BX-M615", "BX-M625", "BX-M635", "BX-M645",
                                  "BX-M655", "BX-M665", "BX-M675", "BX-M685", "BX-M602", "BX-M612", "BX-M622",
                                  "BX-M632", "BX-M642", "BX-M652", "BX-M662", "BX-M672", "BX-M682", nullptr};
constexpr const char *plover[] = {"BX-P700", "BX-P710", nullptr};
constexpr const char *swift[] = {"BX-S800", "BX-S810", "BX-S820", "BX-S830", nullptr};
} // namespace detail

constexpr std::array<Family, FamilyCount> families = {{
    {0, "KESTREL_MODEL", "ks10", DialectStorks, detail::kestrel},
    {1, "OSPREY_MODEL", "os20", DialectWebui, detail::osprey},
    {2, "HERON_MODEL", "hr30", DialectCgiBin, detail::heron},
    {3, "FALCON_MODEL", "fc40", DialectCgiBin, detail::falcon},
    {4, "MERLIN_MODEL", "mr50", DialectCgiBin, detail::merlin},
    {5, "PLOVER_MODEL", "pl60", DialectCgiBin, detail::plover},
    {6, "SWIFT_MODEL", "sw70", DialectCgiBin, detail::swift},
}};

// Models that take microphone audio from the program when they run the
// firmware micSendingFirmware (compared exactly); every model of family 6
// takes it whatever its firmware. All are cgi-bin models of family 2, whose
// cameras the CGI pipeline uploads audio to.
constexpr const char *micSendingSupportedModels[] = {"BX-H400", "BX-H410", "BX-H420", "BX-H430",
                                                     "BX-H440", "BX-H450", "BX-H460", "BX-H470"};
constexpr const char *micSendingFirmware = "0.0.0004.36";
// The family whose models all take microphone audio.
constexpr int micSendingFamily = 6;

// A model name that belongs to no family (used by the simulator and tests).
constexpr const char *unknownModelExample = "BX-Z990";

// The dialect of a family index (NoFamily and anything else: unknown).
constexpr Dialect dialectOfFamily(int family)
{
    return (family >= 0 && family < FamilyCount) ? families[family].dialect : DialectUnknown;
}

} // namespace ModelFamilies
