// Compiles the resource script (BITMAP, CURSOR, ICON, user types such as
// WAVE, STRINGTABLE) into the platform's resource table: a C++ source with
// the table and an assembler source that includes each file's bytes.
//
// usage: rc2cpp script.rc out-base depfile
// A missing script gives an empty table.

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Entry {
    std::string typeName;  // empty for a numeric type
    unsigned typeId = 0;
    std::string name;      // empty for a numeric id
    unsigned nameId = 0;
    std::string file;      // resource file, or empty for a string
    std::string text;      // string-table text (code page 1252)
    unsigned skip = 0;     // bytes of the file to leave out (bitmap file header)
};

[[noreturn]] void fail(const std::string& where, const std::string& what) {
    std::fprintf(stderr, "rc2cpp: %s: %s\n", where.c_str(), what.c_str());
    std::exit(1);
}

std::string upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

bool isNumber(const std::string& s) {
    if (s.empty()) return false;
    for (char c : s)
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

// Splits a line into words and double-quoted strings ("" inside a string is a quote).
std::vector<std::string> tokenize(const std::string& line, const std::string& where) {
    std::vector<std::string> out;
    size_t i = 0;
    while (i < line.size()) {
        char c = line[i];
        if (std::isspace(static_cast<unsigned char>(c)) || c == ',') {
            ++i;
        } else if (c == '/' && i + 1 < line.size() && line[i + 1] == '/') {
            break;
        } else if (c == '"') {
            std::string s = "\"";
            ++i;
            for (;;) {
                if (i >= line.size()) fail(where, "unterminated string");
                if (line[i] == '"') {
                    if (i + 1 < line.size() && line[i + 1] == '"') {
                        s += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                if (line[i] == '\\' && i + 1 < line.size()) {
                    char e = line[i + 1];
                    s += e == 'n' ? '\n' : e == 't' ? '\t' : e;
                    i += 2;
                    continue;
                }
                s += line[i++];
            }
            out.push_back(s);
        } else {
            size_t j = i;
            while (j < line.size() && !std::isspace(static_cast<unsigned char>(line[j])) && line[j] != ',')
                ++j;
            out.push_back(line.substr(i, j - i));
            i = j;
        }
    }
    return out;
}

// Code page 1252 puts these characters at 0x80..0x9F (0 where it has none).
const unsigned kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// The script is UTF-8; string-table texts are stored in code page 1252.
std::string toCp1252(const std::string& utf8, const std::string& where) {
    std::string out;
    for (size_t i = 0; i < utf8.size();) {
        unsigned char c = static_cast<unsigned char>(utf8[i]);
        unsigned cp;
        size_t len;
        if (c < 0x80) {
            cp = c;
            len = 1;
        } else if ((c & 0xE0) == 0xC0 && i + 1 < utf8.size()) {
            cp = ((c & 0x1Fu) << 6) | (static_cast<unsigned char>(utf8[i + 1]) & 0x3Fu);
            len = 2;
        } else if ((c & 0xF0) == 0xE0 && i + 2 < utf8.size()) {
            cp = ((c & 0x0Fu) << 12) | ((static_cast<unsigned char>(utf8[i + 1]) & 0x3Fu) << 6) |
                 (static_cast<unsigned char>(utf8[i + 2]) & 0x3Fu);
            len = 3;
        } else {
            fail(where, "character outside code page 1252");
        }
        int byte = -1;
        if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
            byte = static_cast<int>(cp);
        } else {
            for (int k = 0; k < 32; ++k)
                if (kCp1252High[k] == cp) byte = 0x80 + k;
        }
        if (byte < 0) fail(where, "character outside code page 1252");
        out += static_cast<char>(byte);
        i += len;
    }
    return out;
}

void setName(Entry& e, const std::string& token) {
    if (isNumber(token)) e.nameId = static_cast<unsigned>(std::stoul(token));
    else e.name = upper(token);
}

std::vector<Entry> parse(const std::string& script, const std::string& baseDir) {
    std::vector<Entry> entries;
    std::ifstream in(script);
    if (!in) return entries;
    std::string line;
    int lineNo = 0;
    bool inStrings = false, inBlock = false;
    while (std::getline(in, line)) {
        ++lineNo;
        std::string where = script + ":" + std::to_string(lineNo);
        std::vector<std::string> t = tokenize(line, where);
        if (t.empty()) continue;
        if (inStrings) {
            std::string w = upper(t[0]);
            if (!inBlock) {
                if (w != "BEGIN" && w != "{") fail(where, "BEGIN expected after STRINGTABLE");
                inBlock = true;
                continue;
            }
            if (w == "END" || w == "}") {
                inStrings = inBlock = false;
                continue;
            }
            if (t.size() != 2 || !isNumber(t[0]) || t[1][0] != '"') fail(where, "id, \"text\" expected");
            Entry e;
            e.typeId = 6;
            e.nameId = static_cast<unsigned>(std::stoul(t[0]));
            e.text = toCp1252(t[1].substr(1), where);
            entries.push_back(e);
            continue;
        }
        if (upper(t[0]) == "STRINGTABLE") {
            inStrings = true;
            continue;
        }
        if (t.size() != 3 || t[2][0] != '"') fail(where, "name TYPE \"file\" expected");
        Entry e;
        setName(e, t[0]);
        std::string type = upper(t[1]);
        if (type == "BITMAP") {
            e.typeId = 2;
            e.skip = 14;
        } else if (type == "CURSOR") {
            e.typeId = 1;
        } else if (type == "ICON") {
            e.typeId = 3;
        } else if (isNumber(type)) {
            e.typeId = static_cast<unsigned>(std::stoul(type));
        } else {
            e.typeName = type;
        }
        e.file = baseDir + "/" + t[2].substr(1);
        std::ifstream probe(e.file, std::ios::binary);
        if (!probe) fail(where, "cannot open " + e.file);
        entries.push_back(e);
    }
    if (inStrings) fail(script, "STRINGTABLE without END");
    return entries;
}

std::string cString(const std::string& s) {
    std::ostringstream o;
    o << '"';
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') o << '\\' << c;
        else if (c >= 0x20 && c < 0x7F) o << c;
        else {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\%03o", c);
            o << buf;
        }
    }
    o << '"';
    return o.str();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: rc2cpp script.rc out-base depfile\n");
        return 2;
    }
    std::string script = argv[1], base = argv[2], depfile = argv[3];
    std::string dir = script.substr(0, script.find_last_of('/'));
    std::vector<Entry> entries = parse(script, dir);

    std::ofstream s(base + ".S");
    s << "\t.section .rodata\n";
    for (size_t i = 0; i < entries.size(); ++i) {
        const Entry& e = entries[i];
        s << "\t.balign 16\n\t.globl quillon_res_" << i << "\nquillon_res_" << i << ":\n";
        if (!e.file.empty()) s << "\t.incbin \"" << e.file << "\", " << e.skip << "\n";
        else if (!e.text.empty()) s << "\t.ascii " << cString(e.text) << "\n";
        s << "\t.byte 0\n";  // keeps every symbol distinct, even for an empty text
    }
    s << "\t.section .note.GNU-stack,\"\",@progbits\n";

    std::ofstream c(base + ".cpp");
    c << "// Generated by rc2cpp from " << script << "; do not edit.\n#include \"kernel/resources.h\"\n\n";
    for (size_t i = 0; i < entries.size(); ++i) c << "extern \"C\" const unsigned char quillon_res_" << i << "[];\n";
    c << "\nnamespace plat {\nconst ResourceEntry kResources[] = {\n";
    for (size_t i = 0; i < entries.size(); ++i) {
        const Entry& e = entries[i];
        unsigned size;
        if (!e.file.empty()) {
            std::ifstream f(e.file, std::ios::binary | std::ios::ate);
            long long n = static_cast<long long>(f.tellg());
            if (n < static_cast<long long>(e.skip)) fail(e.file, "file too short");
            size = static_cast<unsigned>(n - e.skip);
        } else {
            size = static_cast<unsigned>(e.text.size());
        }
        c << "    {" << (e.typeName.empty() ? "nullptr" : cString(e.typeName)) << ", " << e.typeId << ", "
          << (e.name.empty() ? "nullptr" : cString(e.name)) << ", " << e.nameId << ", quillon_res_" << i << ", "
          << size << "},\n";
    }
    if (entries.empty()) c << "    {nullptr, 0, nullptr, 0, nullptr, 0},\n";
    c << "};\nconst unsigned kResourceCount = " << entries.size() << ";\n}  // namespace plat\n";

    std::ofstream d(depfile);
    d << base << ".cpp:";
    if (std::ifstream(script)) d << " " << script;
    for (const Entry& e : entries)
        if (!e.file.empty()) d << " " << e.file;
    d << "\n";
    return 0;
}
