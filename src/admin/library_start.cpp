/*
 * Starts the data module in the library home, copies each start-up message and any detail to err,
 * and keeps the module only when the start produced a database.
 */
#include "library_start.h"

using namespace tushu;

std::unique_ptr<Tdm> startLibrary(const Library &library, QTextStream &err, Tdm::Opening opening)
{
    auto dm = std::make_unique<Tdm>(library.home());
    dm->start(opening);
    for (const StartupMessage &m : dm->messages()) {
        err << m.text << "\n";
        if (!m.detail.isEmpty())
            err << "  " << m.detail << "\n";
    }
    err.flush();
    if (!dm->db())
        return nullptr;
    return dm;
}
