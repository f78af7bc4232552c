/*
 * Turns the host's options into the tree's context and writes it to the WAM and GLO variables;
 * HostSession does both at log-in, before it starts the tree's thread.
 */
#include "LauncherContext.h"

#include "raxo/Raxo.h"
#include "runtime/Cp1252.h"

namespace host {

qurvo::TreeContext treeContextOf(const HostOptions& options)
{
    return {
        .app = rt::fromUtf8(options.app.toStdString()),
        .hideTree = options.hideTree.toStdString(),
        .callerProcess = rt::fromUtf8(options.process.toStdString()),
        .titled = options.title == "S",
        // The security question's caption names the program's version.
        .version = version().toStdString(),
    };
}

void handToLauncher(const qurvo::TreeContext& context)
{
    WAM::Aplicacion.set(context.app);
    WAM::OcultaArbol.set(context.hideTree);
    WAM::Proceso.set(context.callerProcess);
    // Only a title option of exactly "S" gives 'S'; "s" or an empty one gives 'N'.
    GLO::Boton.setElement(81, context.titled ? 'S' : 'N');
    WAM::CnfOpcion.set(context.version);
}

}
