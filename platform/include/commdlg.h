// Common dialogs. The print dialog arrives with printing.
#pragma once

#include <windows.h>
