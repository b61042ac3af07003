// An image loader module for GDK-Pixbuf: with it, the thumbnailer of the
// desktop (gdk-pixbuf-thumbnailer) makes the pictures a file manager shows
// for the pages, and the image viewers built on GDK-Pixbuf open them.
// The whole file is gathered, then read at once: a page is small.
#define GDK_PIXBUF_ENABLE_BACKEND
#include <gdk-pixbuf/gdk-pixbuf-io.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gmodule.h>

#include <cstring>
#include <string>
#include <vector>

#include "pixbuf/page_image.h"

namespace {

// Far more than any page; what is longer is not one.
constexpr std::size_t kLongest = 16 << 20;

struct LOAD {
    GdkPixbufModuleSizeFunc sizeFunc;
    GdkPixbufModulePreparedFunc preparedFunc;
    GdkPixbufModuleUpdatedFunc updatedFunc;
    gpointer userData;
    std::vector<guchar> bytes;
};

void FreePixels(guchar* pixels, gpointer) { delete[] pixels; }

gpointer BeginLoad(GdkPixbufModuleSizeFunc sizeFunc, GdkPixbufModulePreparedFunc preparedFunc,
                   GdkPixbufModuleUpdatedFunc updatedFunc, gpointer userData, GError**) {
    return new LOAD{sizeFunc, preparedFunc, updatedFunc, userData, {}};
}

gboolean LoadIncrement(gpointer context, const guchar* buf, guint size, GError** error) {
    LOAD* load = static_cast<LOAD*>(context);
    if (size > kLongest - load->bytes.size()) {
        g_set_error_literal(error, GDK_PIXBUF_ERROR, GDK_PIXBUF_ERROR_CORRUPT_IMAGE, "Too long for a Quillon page");
        return FALSE;
    }
    load->bytes.insert(load->bytes.end(), buf, buf + size);
    return TRUE;
}

gboolean StopLoad(gpointer context, GError** error) {
    LOAD* load = static_cast<LOAD*>(context);
    page_image::Picture picture;
    const std::string why = page_image::Decode(load->bytes.data(), load->bytes.size(), picture);
    if (!why.empty()) {
        g_set_error(error, GDK_PIXBUF_ERROR, GDK_PIXBUF_ERROR_CORRUPT_IMAGE, "This is %s", why.c_str());
        delete load;
        return FALSE;
    }
    int width = page_image::kWidth, height = page_image::kHeight;
    // A size of 0 asks only whether the file is a page; any other size the
    // library scales to itself.
    if (load->sizeFunc) load->sizeFunc(&width, &height, load->userData);
    if (width > 0 && height > 0) {
        guchar* pixels = new guchar[picture.rgb.size()];
        std::memcpy(pixels, picture.rgb.data(), picture.rgb.size());
        GdkPixbuf* pixbuf = gdk_pixbuf_new_from_data(pixels, GDK_COLORSPACE_RGB, FALSE, 8, page_image::kWidth,
                                                     page_image::kHeight, page_image::kWidth * 3, FreePixels, nullptr);
        if (load->preparedFunc) load->preparedFunc(pixbuf, nullptr, load->userData);
        if (load->updatedFunc)
            load->updatedFunc(pixbuf, 0, 0, page_image::kWidth, page_image::kHeight, load->userData);
        g_object_unref(pixbuf);
    }
    delete load;
    return TRUE;
}

}  // namespace

extern "C" {

G_MODULE_EXPORT void fill_vtable(GdkPixbufModule* module) {
    module->begin_load = BeginLoad;
    module->load_increment = LoadIncrement;
    module->stop_load = StopLoad;
}

// "QP", then anything up to the 40-byte information header's size.
G_MODULE_EXPORT void fill_info(GdkPixbufFormat* info) {
    static GdkPixbufModulePattern signature[] = {
        {const_cast<char*>("QPxxxxxxxxxxxx(xxx"), const_cast<char*>("  xxxxxxxxxxxx zzz"), 100},
        {nullptr, nullptr, 0},
    };
    static const gchar* mimeTypes[] = {"image/x-quillon-page", nullptr};
    static const gchar* extensions[] = {"qpg", nullptr};
    info->name = const_cast<gchar*>("quillon-page");
    info->signature = signature;
    info->description = const_cast<gchar*>("Quillon page");
    info->mime_types = const_cast<gchar**>(mimeTypes);
    info->extensions = const_cast<gchar**>(extensions);
    info->flags = GDK_PIXBUF_FORMAT_THREADSAFE;
    info->license = const_cast<gchar*>("Proprietary");
}

}  // extern "C"
