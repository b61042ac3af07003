// The resources built into the executable, as the resource compiler in
// tools/ lays them out from resources/quillon.rc.
#pragma once

namespace plat {

struct ResourceEntry {
    const char* typeName;  // upper case; null for a numeric type
    unsigned typeId;
    const char* name;      // upper case; null for a numeric id
    unsigned nameId;
    const unsigned char* data;
    unsigned size;
};

// BITMAP: the packed DIB (the file without its 14-byte file header).
// CURSOR, ICON: the whole .cur or .ico file, under RT_CURSOR and RT_ICON.
// STRINGTABLE: one RT_STRING entry per string id, the text in code page 1252
// without a terminating zero.
// Anything else (WAVE...): the file's bytes under the type's name.
extern const ResourceEntry kResources[];
extern const unsigned kResourceCount;

}  // namespace plat
