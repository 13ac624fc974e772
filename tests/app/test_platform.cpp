/*
 * Checks the parts of the app that touch the machine it runs on: the preference store, which links
 * and server addresses it accepts, the command line built for a script, and libraries loaded at
 * run time. Most tests are tables: a data slot lists inputs with the expected answer, and its
 * partner runs once for each row. The preference test works in a fresh store of its own. The
 * library test changes a folder setting shared by the whole process, so it must put that back
 * before it ends.
 */
#include "link/velk_archive.h"
#include "platform/app_parts.h"
#include "platform/preferences.h"
#include "platform/script_command.h"
#include "platform/url_launcher.h"
#include "screens/photo_camera.h"
#include "shop_app.h"
#include "test_env.h"
#include "zip_writer.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

// Qt Test pairs slots by name: the one ending in _data fills the table, and the one without the
// suffix fetches a row's columns by the names given there. Column names and types must therefore
// match in both.
class TestPlatform : public QObject
{
    Q_OBJECT

private slots:
    void preferenceStore()
    {
        // Comes first, so that the store starts empty; the exact list of keys compared below
        // depends on that.
        TestEnv env;
        QVERIFY(!Preferences::text("shop.store"));
        QVERIFY(Preferences::setText("shop.store", "{\"slug\":\"veg\"}"));
        QVERIFY(Preferences::setInteger("velk.update.tried", 491562));
        QVERIFY(Preferences::setText("shop.me.veg", "{}"));
        QCOMPARE(*Preferences::text("shop.store"), "{\"slug\":\"veg\"}");
        QCOMPARE(*Preferences::integer("velk.update.tried"), 491562);
        // Text that is no number reads as an absent integer, not as 0.
        QVERIFY(!Preferences::integer("shop.store"));
        QStringList keys = Preferences::keys();
        keys.sort();
        QCOMPARE(keys, (QStringList{"shop.me.veg", "shop.store", "velk.update.tried"}));
        QVERIFY(Preferences::remove("shop.me.veg"));
        QVERIFY(!Preferences::text("shop.me.veg"));

        // Writing what is stored already leaves the file alone (each write rewrites all of it, on the
        // UI thread); a change is written.
        const QString file = QSettings(QSettings::NativeFormat, QSettings::UserScope, "TALVOR", "Shop").fileName();
        // The pause puts the clock past the recorded time. Without it a rewrite could leave the
        // same timestamp, which would hide a needless write and make the later "greater than"
        // check fail by chance.
        const QDateTime written = QFileInfo(file).lastModified();
        QTest::qWait(20);
        QVERIFY(Preferences::setText("shop.store", "{\"slug\":\"veg\"}"));
        QVERIFY(Preferences::setInteger("velk.update.tried", 491562));
        QCOMPARE(QFileInfo(file).lastModified(), written);
        QVERIFY(Preferences::setText("shop.store", "{\"slug\":\"fruit\"}"));
        QVERIFY(QFileInfo(file).lastModified() > written);
        QCOMPARE(*Preferences::text("shop.store"), "{\"slug\":\"fruit\"}");
    }

    void serverLinks_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("opens");
        QTest::newRow("https") << "https://shop.example/checkout?sig=1" << true;
        QTest::newRow("http") << "http://127.0.0.1:8470/store/veg" << true;
        QTest::newRow("phone") << "tel:+919876543210" << true;
        QTest::newRow("mail") << "mailto:help@example.in" << true;
        QTest::newRow("file") << "file:///C:/Windows/System32/calc.exe" << false;
        QTest::newRow("custom scheme") << "ms-settings:privacy" << false;
        QTest::newRow("javascript") << "javascript:alert(1)" << false;
        // The scheme is an accepted one, but three slashes leave the host empty, so the scheme
        // alone doesn't decide.
        QTest::newRow("no host") << "https:///x" << false;
        QTest::newRow("relative") << "/shop/checkout" << false;
        QTest::newRow("empty") << "" << false;
    }
    void serverLinks()
    {
        QFETCH(QString, url);
        QFETCH(bool, opens);
        QCOMPARE(UrlLauncher::isSafeServerLink(url), opens);
    }

    // A server named on the command line receives the saved sign-ins: only over https, or over
    // plain http to this computer.
    void baseUrlOnTheCommandLine_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("taken");
        QTest::newRow("https") << "https://platform.example" << true;
        QTest::newRow("https with port and path") << "https://10.0.0.5:8443/shop" << true;
        QTest::newRow("https in capitals") << "HTTPS://Platform.Example" << true;
        QTest::newRow("http loopback") << "http://127.0.0.1:8470" << true;
        QTest::newRow("http localhost") << "http://localhost:9000" << true;
        QTest::newRow("http loopback IPv6") << "http://[::1]:9000" << true;
        QTest::newRow("http other host") << "http://platform.example" << false;
        QTest::newRow("http private address") << "http://192.168.1.20:8470" << false;
        // The host merely begins with the loopback address; comparing the start of the text would
        // let it through.
        QTest::newRow("http lookalike") << "http://127.0.0.1.example.com" << false;
        // Here "localhost" is the user name before the @, and the host is platform.example.
        QTest::newRow("http lookalike user") << "http://localhost@platform.example" << false;
        QTest::newRow("other scheme") << "ftp://127.0.0.1" << false;
        QTest::newRow("no host") << "https://" << false;
        QTest::newRow("no scheme") << "platform.example" << false;
        QTest::newRow("garbage") << "not a url at all" << false;
        // Ports end at 65535, so this address is refused although its host is loopback.
        QTest::newRow("bad port") << "http://127.0.0.1:99999" << false;
        QTest::newRow("empty") << "" << false;
    }
    void baseUrlOnTheCommandLine()
    {
        QFETCH(QString, url);
        QFETCH(bool, taken);
        // Parsing no arguments gives the default address, which a refused one must fall back to.
        const QString builtIn = LaunchOptions::parse({}).baseUrl;
        QCOMPARE(LaunchOptions::acceptsBaseUrl(url), taken);
        // An accepted address is kept exactly as typed, capitals included. The option works with
        // its value as the next argument or after "=", and another option may follow.
        QCOMPARE(LaunchOptions::parse({"--base-url", url}).baseUrl, taken ? url : builtIn);
        QCOMPARE(LaunchOptions::parse({"--base-url=" + url, "--screenshot", "a.png"}).baseUrl, taken ? url : builtIn);
    }

    // PowerShell by its full path, and a command line Windows splits back into the same arguments.
    void applyScriptCommand_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("quoted");
        QTest::newRow("plain") << "C:\\Users\\asha\\AppData\\Local\\Temp\\velk_updates\\apply.ps1"
                               << "\"C:\\Users\\asha\\AppData\\Local\\Temp\\velk_updates\\apply.ps1\"";
        QTest::newRow("spaces") << "C:\\Users\\Asha Rao\\apply.ps1" << "\"C:\\Users\\Asha Rao\\apply.ps1\"";
        // A lone backslash before the closing quote would escape that quote, so it is doubled;
        // backslashes elsewhere in a path stay single.
        QTest::newRow("trailing backslash") << "C:\\dir\\" << "\"C:\\dir\\\\\"";
        QTest::newRow("quote") << "a\"b" << "\"a\\\"b\"";
        // Two backslashes before a quote become four, and a fifth escapes the quote itself: five
        // in a row, then the quote.
        QTest::newRow("backslashes before a quote") << "a\\\\\"b" << "\"a\\\\\\\\\\\"b\"";
        // Without the pair of quotes an empty argument would vanish from the command line.
        QTest::newRow("empty") << "" << "\"\"";
    }
    void applyScriptCommand()
    {
        QFETCH(QString, script);
        QFETCH(QString, quoted);
        QCOMPARE(QString::fromStdWString(quoteArgument(script.toStdWString())), quoted);
        const std::wstring program = powerShellPath(L"C:\\Windows\\system32");
        QCOMPARE(QString::fromStdWString(program), "C:\\Windows\\system32\\WindowsPowerShell\\v1.0\\powershell.exe");
        QCOMPARE(QString::fromStdWString(powerShellCommandLine(program, script.toStdWString())),
                 "\"C:\\Windows\\system32\\WindowsPowerShell\\v1.0\\powershell.exe\" -NoProfile -ExecutionPolicy Bypass "
                 "-WindowStyle Hidden -File " + quoted);
    }

    // The camera and the archive readers are libraries of their own. One that is missing, is no
    // library or lacks its entry point fails its feature as an absent camera and a failed check do.
    void partsThatCannotLoad_data()
    {
        QTest::addColumn<QString>("camera"); // what lies where the part should: nothing, junk or another library
        QTest::addColumn<QString>("archive");
        QTest::newRow("missing") << QString() << QString();
        QTest::newRow("no library") << "junk" << "junk";
        // The two parts are swapped: each file is a real library, but not the one that has the
        // entry point looked for.
        QTest::newRow("no entry point") << ARCHIVE_PART << CAMERA_PART;
    }
    void partsThatCannotLoad()
    {
        QFETCH(QString, camera);
        QFETCH(QString, archive);
        QTemporaryDir dir;
        const auto place = [&](const QString &what, const QString &name) {
            const QString path = dir.filePath(name);
            if (what == "junk") {
                QFile file(path);
                // The literal is split because E is a hex digit: joined, the escape would read on
                // as \x7fE.
                return file.open(QIODevice::WriteOnly) && file.write("\x7f" "ELF but nothing else") > 0;
            }
            // An empty name means nothing is to be placed, which counts as success.
            return what.isEmpty() || QFile::copy(what, path);
        };
        QVERIFY(place(camera, QFileInfo(CAMERA_PART).fileName()));
        QVERIFY(place(archive, QFileInfo(ARCHIVE_PART).fileName()));
        const QByteArray zip = makeZip({{"shop-1/", {}}, {"shop-1/VERSION", "1"}});
        setAppPartFolder(dir.path());
        // A failed check returns from the test early, so a guard resets the folder. Declared after
        // the temporary folder, it also runs before that folder is deleted.
        const auto restore = qScopeGuard([] { setAppPartFolder({}); });
        // Each call covers one message, and the test fails if an expected one never comes; hence
        // the same line twice for two warnings.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^No camera: ."));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^No camera: ."));

        const VelkArchiveCheck check = velkCheckZip(zip);
        QVERIFY(!check.ok);
        QVERIFY2(check.problem.startsWith("the archive readers could not be loaded: "), qPrintable(check.problem));
        QVERIFY(!PhotoCamera::present());
        PhotoCamera photo;
        // Watches from before start(), so a failure reported by either start() or shoot() is
        // counted.
        QSignalSpy failed(&photo, &PhotoCamera::failed);
        photo.start();
        QVERIFY(!photo.ready());
        photo.shoot();
        QTRY_COMPARE(failed.size(), 1);

        // Beside the app library they load.
        setAppPartFolder({});
        // The same archive now passes, so the refusal above came from the library and not from the
        // zip, and a failed load does not stick.
        QVERIFY2(velkCheckZip(zip).ok, qPrintable(velkCheckZip(zip).problem));
    }

    void powerShellUnderTheSystemFolder()
    {
        // A folder that already ends in a backslash gets no second one.
        QCOMPARE(QString::fromStdWString(powerShellPath(L"D:\\")), "D:\\WindowsPowerShell\\v1.0\\powershell.exe");
        QVERIFY(powerShellPath(L"").empty()); // no system folder: nothing to start
    }
};

// Runs without a GUI application, but with an event loop for the waits above.
QTEST_GUILESS_MAIN(TestPlatform)
#include "test_platform.moc"
