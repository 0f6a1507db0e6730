#pragma once

// Registers the program's forms, style sheets and pictures, which live in a
// static library and so are not registered by themselves. Safe to call often.
void ensureVantiroResources();
