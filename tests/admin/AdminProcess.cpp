#include "AdminProcess.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

#include <pwd.h>
#include <unistd.h>

namespace admintest {

std::string AdminRun::dump() const
{
    return "exit " + std::to_string(status) + (finished ? "" : " (did not finish)") + "\n--- stdout\n" + out
        + "\n--- stderr\n" + err;
}

AdminRun runAdmin(const std::vector<std::string>& arguments, const std::string& input, const std::string& home,
    const std::map<std::string, std::string>& environment)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("QURVO_DB");
    env.remove("QURVO_TRACE");
    env.insert("HOME", QString::fromStdString(home));
    env.insert("XDG_DATA_HOME", QString::fromStdString(home + "/share"));
    for (const auto& [name, value] : environment) {
        if (value.empty())
            env.remove(QString::fromStdString(name));
        else
            env.insert(QString::fromStdString(name), QString::fromStdString(value));
    }
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(QString::fromStdString(home));
    QStringList args;
    for (const auto& argument : arguments)
        args << QString::fromStdString(argument);
    process.start(QStringLiteral(QURVO_ADMIN_PATH), args);
    AdminRun run;
    if (!process.waitForStarted(60000)) {
        run.err = "could not start " QURVO_ADMIN_PATH ": " + process.errorString().toStdString();
        return run;
    }
    process.write(input.data(), static_cast<qint64>(input.size()));
    process.closeWriteChannel();
    // Only a guard against a hang: a run takes a fraction of a second.
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished(10000);
    } else {
        run.finished = process.exitStatus() == QProcess::NormalExit;
    }
    run.status = process.exitCode();
    run.out = process.readAllStandardOutput().toStdString();
    run.err = process.readAllStandardError().toStdString();
    return run;
}

std::string toolActorName()
{
    const passwd* entry = ::getpwuid(::geteuid());
    return "unix:" + (entry ? std::string(entry->pw_name) : std::to_string(::geteuid()));
}

}
