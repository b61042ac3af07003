// The page list: each page's file, in the order the pages turn, and the row
// of its title in the title strip. Kept free of Win32 types so that the
// tests, the benchmarks and the art generator (tools/art/pages.py) read the
// pages from this one table.
#pragma once

#define PAGE_COUNT 6
inline const char* const PageNames[PAGE_COUNT] = {"page05.qpg", "page13.qpg", "page22.qpg",
                                                  "page26.qpg", "page44.qpg", "buy_me.qpg"};
inline const int TitleRows[PAGE_COUNT] = {5, 13, 22, 26, 44, 0};
