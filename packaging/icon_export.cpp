// Writes the program's icon into a hicolor icon-theme tree for the package:
// ROOT/NxN/apps/zq-control-panel.png at the usual sizes.
// Run by the build: icon_export ROOT

#include <QDir>
#include <QImage>
#include <cstdio>

#include "res/resources.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: icon_export ROOT\n");
        return 2;
    }
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        const platform::IconImage icon = res::applicationIconAt(size);
        const QImage image(reinterpret_cast<const uchar*>(icon.argb.data()), icon.width,
                           icon.height, QImage::Format_ARGB32);
        const QString folder = QString("%1/%2x%2/apps").arg(argv[1]).arg(size);
        if (!QDir().mkpath(folder) || !image.save(folder + "/zq-control-panel.png")) {
            std::fprintf(stderr, "icon_export: cannot write %s\n", qPrintable(folder));
            return 1;
        }
    }
    return 0;
}
