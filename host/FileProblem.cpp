/*
 * Turns a read fault into the end of a message, from its kind or else its errno.
 */
#include "FileProblem.h"

#include <cstring>

namespace host {

QString fileProblem(const rt::FileFault& fault)
{
    switch (fault.kind) {
    case rt::FileFault::Kind::NotAFile:
        return QString::fromStdString("it is " + rt::fileTypeText(fault.type) + ", not a regular file");
    case rt::FileFault::Kind::TooLarge:
        return QString::fromStdString(
            "it is larger than " + rt::sizeText(fault.limit) + ", more than is read of such a file");
    // Both carry their reason in fault.error, so they leave the switch for strerror(), whose text
    // is in the locale's encoding.
    case rt::FileFault::Kind::Missing:
    case rt::FileFault::Kind::Failed: break;
    }
    return QString::fromLocal8Bit(std::strerror(fault.error));
}

}
