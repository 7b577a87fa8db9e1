/*
 * Writes the PO entries under a UTF-8 header and has msgfmt compile them into logger.mo beside
 * them, within a minute.
 */
#include "qvxcwin/testing/Catalogue.h"

#include <filesystem>
#include <fstream>

#include "qvxcwin/testing/ChildProcess.h"

bool MakeCatalogue(const std::string &program_folder, const std::string &code, const std::string &entries) {
    const std::string folder = program_folder + "/lang/" + code;
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) return false;
    const std::string po = folder + "/logger.po";
    {
        // The block ends before msgfmt starts, so the file is flushed and closed by the time it is
        // read.
        std::ofstream f(po, std::ios::binary);
        f << "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n\n" << entries;
        if (!f) return false;
    }
    ChildProcess msgfmt;
    if (!msgfmt.Start(QVX_MSGFMT, {"--check-format", "-o", folder + "/logger.mo", po}, {})) return false;
    return msgfmt.Wait(60000) == 0;
}
