#pragma once

#include "data_module.h"

#include <QTextStream>
#include <memory>

// Runs the program's start-up sequence for a command of tushu-admin and writes what it
// reports on err, each message with its detail. Gives the data module when the business
// database is open; nullptr when it is not, and the command then ends with exit code 1.
std::unique_ptr<tushu::Tdm> startLibrary(
    const tushu::Library &library, QTextStream &err, tushu::Tdm::Opening opening = tushu::Tdm::Opening::Existing);
