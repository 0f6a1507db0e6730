#pragma once

// Registers the program's types with the meta-type system, so their values can
// travel through queued signals between threads.
void registerVantiroMetaTypes();
