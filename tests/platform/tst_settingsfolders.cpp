// Where the configuration files are kept: beside the program, and in the user's own folder only when the
// program's folder cannot be written.
#include "platform/SettingsFolders.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

namespace {

// How the program folder is prepared: made and left writable, made and then stripped of write
// permission, or never made.
enum class ProgramFolder { Writable, ReadOnly, Missing };

} // namespace

Q_DECLARE_METATYPE(ProgramFolder)

class tst_SettingsFolders : public QObject {
    Q_OBJECT
private slots:
    void userFolder_data() {
        QTest::addColumn<ProgramFolder>("program");
        QTest::addColumn<bool>("hasUserFolder");
        QTest::newRow("writable: everything beside the program") << ProgramFolder::Writable << false;
        QTest::newRow("read-only: the user's folder too") << ProgramFolder::ReadOnly << true;
        QTest::newRow("missing: the user's folder too") << ProgramFolder::Missing << true;
    }
    void userFolder() {
        QFETCH(ProgramFolder, program);
        QFETCH(bool, hasUserFolder);

        QTemporaryDir temporary;
        QVERIFY(temporary.isValid());
        QString folder = temporary.filePath(QStringLiteral("program"));
        const QString config = temporary.filePath(QStringLiteral("config"));
        switch (program) {
        case ProgramFolder::Writable:
            QVERIFY(QDir().mkdir(folder));
            break;
        case ProgramFolder::ReadOnly:
            // Permissions do not hold back the superuser, so the folder would be writable after all.
            if (::geteuid() == 0)
                QSKIP("a read-only folder cannot be made for root");
            QVERIFY(QDir().mkdir(folder));
            // Owner read and execute only: the folder can be listed but nothing can be created in
            // it.
            QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
            break;
        case ProgramFolder::Missing:
            break;
        }
        const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
        // qgetenv cannot tell an unset variable from an empty one, hence the separate check, so
        // the original state can be put back exactly.
        const bool wasSet = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
        // Points the user's config root inside the temporary folder, so any user folder is made
        // there.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config));

        const SettingsFolders folders = SettingsFoldersFor(folder);

        // Restored before any QCOMPARE, since a failing comparison returns from the test at once
        // and would leave the variable changed.
        if (wasSet)
            qputenv("XDG_CONFIG_HOME", saved);
        else
            qunsetenv("XDG_CONFIG_HOME");
        // Write permission is given back so QTemporaryDir can remove the folder; for Missing there
        // is no folder and the call changes nothing.
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QCOMPARE(folders.Program, folder);
        // The user folder is <XDG_CONFIG_HOME>/glemo-vizevo when the program folder cannot be
        // written, and empty when it can.
        QCOMPARE(folders.User, hasUserFolder ? config + QStringLiteral("/glemo-vizevo") : QString());
        // WritePath places a file in the user folder when there is one, otherwise beside the
        // program.
        QCOMPARE(folders.WritePath(QStringLiteral("Glemo.ini")),
                 (hasUserFolder ? config + QStringLiteral("/glemo-vizevo") : folder) +
                     QStringLiteral("/Glemo.ini"));
    }
};

QTEST_GUILESS_MAIN(tst_SettingsFolders)
#include "tst_settingsfolders.moc"
