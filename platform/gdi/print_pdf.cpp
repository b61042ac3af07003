// The recorded pages replayed into a PDF document with cairo: each image at
// its place on the sheet, enlarged without stair steps (pixel_art.cpp) and
// otherwise by nearest neighbour, so that it stays crisp, and clipped to the
// printable area as a printer clips it.
#include <cairo-pdf.h>
#include <cairo.h>

#include <new>

#include "gdi/pixel_art.h"
#include "gdi/printer.h"

namespace gdi {
namespace {

cairo_status_t Append(void* closure, const unsigned char* data, unsigned int length) {
    try {
        static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    } catch (const std::bad_alloc&) {
        return CAIRO_STATUS_NO_MEMORY;
    }
    return CAIRO_STATUS_SUCCESS;
}

// Draws the image and returns its cairo surface, which reads the pixels in
// place: it is destroyed only once the document is finished, or cairo
// would copy the pixels to keep them.
cairo_surface_t* PlaceImage(cairo_t* cr, const PrintedImage& image) {
    cairo_surface_t* source = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(const_cast<uint32_t*>(image.pixels.data())), CAIRO_FORMAT_RGB24,
        image.imageWidth, image.imageHeight, image.imageWidth * 4);
    cairo_save(cr);
    cairo_translate(cr, image.x, image.y);
    cairo_scale(cr, double(image.width) / image.imageWidth, double(image.height) / image.imageHeight);
    cairo_set_source_surface(cr, source, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    cairo_rectangle(cr, 0, 0, image.imageWidth, image.imageHeight);
    cairo_fill(cr);
    cairo_restore(cr);
    return source;
}

}  // namespace

DWORD MakePdf(const SheetGeometry& sheet, const std::string& title, const std::vector<PrintedPage>& pages,
              const std::atomic<bool>& cancel, std::string& pdf) {
    pdf.clear();
    // The images as they go on the sheets; cairo reads their pixels until
    // the document is finished.
    std::vector<PrintedPage> sheets;
    std::vector<cairo_surface_t*> sources;
    try {
        size_t images = 0;
        for (const PrintedPage& page : pages) {
            if (cancel) return ERROR_PRINT_CANCELLED;
            sheets.push_back(EnlargedForSheet(page, cancel));
            images += sheets.back().size();
        }
        sources.reserve(images);
        if (cancel) return ERROR_PRINT_CANCELLED;
    } catch (const std::bad_alloc&) {
        return ERROR_NOT_ENOUGH_MEMORY;
    }
    cairo_surface_t* surface = cairo_pdf_surface_create_for_stream(Append, &pdf, sheet.widthPoints, sheet.heightPoints);
    cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_TITLE, title.c_str());
    cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_CREATOR, "Quillon");
    cairo_t* cr = cairo_create(surface);
    // Device pixels from the printable area's corner.
    cairo_scale(cr, 72.0 / sheet.dpiX, 72.0 / sheet.dpiY);
    cairo_translate(cr, sheet.offsetX, sheet.offsetY);
    cairo_rectangle(cr, 0, 0, sheet.printableWidth, sheet.printableHeight);
    cairo_clip(cr);
    for (const PrintedPage& page : sheets) {
        for (const PrintedImage& image : page) {
            if (cancel) break;
            sources.push_back(PlaceImage(cr, image));
        }
        cairo_show_page(cr);
    }
    cairo_status_t status = cairo_status(cr);
    cairo_destroy(cr);
    cairo_surface_finish(surface);
    if (status == CAIRO_STATUS_SUCCESS) status = cairo_surface_status(surface);
    cairo_surface_destroy(surface);
    for (cairo_surface_t* source : sources) cairo_surface_destroy(source);
    if (cancel) return ERROR_PRINT_CANCELLED;
    return status == CAIRO_STATUS_SUCCESS ? 0 : status == CAIRO_STATUS_NO_MEMORY ? ERROR_NOT_ENOUGH_MEMORY
                                                                                   : ERROR_GEN_FAILURE;
}

}  // namespace gdi
