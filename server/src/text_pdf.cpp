/*
 * Turns a list of text lines into the bytes of a whole PDF, built in memory. The lines are first
 * laid out as text operators, page by page from the top down; each page then becomes two numbered
 * objects behind five fixed ones. Joining the objects comes last, because the cross-reference
 * table at the end needs the byte offset of each one.
 */
#include "text_pdf.h"

#include <cstdio>

namespace talvor {
namespace {

// In points, 1/72 inch; y counts upwards from the bottom edge of the page.
constexpr int kPageWidth = 595, kPageHeight = 842, kMargin = 56;

// A PDF string literal; each character beyond ASCII prints as "?".
std::string pdfString(const std::string& utf8) {
    std::string out = "(";
    for (char ch : utf8) {
        const auto c = static_cast<unsigned char>(ch);
        if (c >= 0x80) {
            if ((c & 0xC0) != 0x80) out += '?';  // one mark per character, none for its continuation bytes
            continue;
        }
        // Parentheses delimit the literal and the backslash escapes, so a(b becomes a\(b.
        if (c == '(' || c == ')' || c == '\\') out += '\\';
        out += ch;
    }
    return out + ")";
}

struct Page {
    std::string content;
    // Baseline of the last line written; it falls as the page fills.
    int y = 0;
};

}  // namespace

std::string textPdf(const std::vector<std::string>& lines) {
    std::vector<Page> pages;
    auto newPage = [&] { pages.push_back({{}, kPageHeight - kMargin}); };
    auto write = [&](const std::string& font, int size, int leading, const std::string& text) {
        // A fresh page starts at 842 - 56 = 786, so the title's baseline is 786 - 24 = 762. A body
        // line at y = 71 would land on 55, below the margin of 56, and opens a new page.
        if (pages.empty() || pages.back().y - leading < kMargin) newPage();
        Page& p = pages.back();
        p.y -= leading;
        p.content += "BT /" + font + " " + std::to_string(size) + " Tf " + std::to_string(kMargin) + " " +
                     std::to_string(p.y) + " Td " + pdfString(text) + " Tj ET\n";
    };
    const std::string title = lines.empty() ? std::string() : lines.front();
    write("F2", 20, 24, title);
    for (size_t i = 1; i < lines.size(); ++i) {
        const std::string& l = lines[i];
        if (l.empty()) {
            // Only moves the baseline; if that leaves too little room, the next write starts a
            // page and the gap is not repeated there.
            if (!pages.empty()) pages.back().y -= 8;
        } else if (l.starts_with("# ")) {
            write("F2", 13, 22, l.substr(2));
        } else {
            write("F1", 11, 16, l);
        }
    }

    // Objects: 1 catalog, 2 page tree, 3 and 4 fonts, 5 info, then a page and its contents per page.
    std::vector<std::string> objects;
    std::string kids;
    // Page i is object 6 + 2i and its contents 7 + 2i, so two pages give "6 0 R 8 0 R". The
    // numbers hold only while the objects are pushed in exactly this order.
    for (size_t i = 0; i < pages.size(); ++i) kids += std::to_string(6 + 2 * i) + " 0 R ";
    objects.push_back("<< /Type /Catalog /Pages 2 0 R >>");
    objects.push_back("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages.size()) + " >>");
    objects.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
    objects.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold /Encoding /WinAnsiEncoding >>");
    objects.push_back("<< /Title " + pdfString(title) + " /Producer (talvor-platform) >>");
    for (size_t i = 0; i < pages.size(); ++i) {
        objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + std::to_string(kPageWidth) + " " +
                          std::to_string(kPageHeight) + "] /Resources << /Font << /F1 3 0 R /F2 4 0 R >> >> /Contents " +
                          std::to_string(7 + 2 * i) + " 0 R >>");
        objects.push_back("<< /Length " + std::to_string(pages[i].content.size()) + " >>\nstream\n" +
                          pages[i].content + "endstream");
    }

    std::string pdf = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
    std::vector<size_t> offsets;
    for (size_t i = 0; i < objects.size(); ++i) {
        // Taken before the object is appended, so it points at the object's number.
        offsets.push_back(pdf.size());
        pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const size_t xref = pdf.size();
    // One more than the objects, because entry 0 is the head of the free list.
    pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (size_t off : offsets) {
        char entry[24];
        // The format needs entries of exactly 20 bytes, hence the zero padding and the space
        // before the newline.
        std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", off);
        pdf += entry;
    }
    pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R /Info 5 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    return pdf;
}

}  // namespace talvor
