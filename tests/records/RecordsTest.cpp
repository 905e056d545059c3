// The records database, the same cases on an SQLite file and on a PostgreSQL server of the
// test's own: storing and listing, the spool while the database cannot be written and its
// replay, schema versions.
#include "PrivatePostgres.h"
#include "uRecordSchema.h"
#include "uRecorder.h"

#include <QFile>
#include <QJsonDocument>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/wait.h>

inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace {

enum class TBackend { SQLite, PostgreSQL };

TJobRecord Sample(int n, const QString& device, const QString& operation, const QString& result) {
    TJobRecord record =
        TJobRecord::Begin(QDateTime(QDate(2024, 5, 1), QTime(9, 0), Qt::UTC).addSecs(3600 * n));
    record.Port = QStringLiteral("/dev/ttyUSB%1").arg(n);
    record.DeviceId = device;
    record.Firmware = QStringLiteral("V2.3.1");
    record.Alias = QStringLiteral("VAN_%1").arg(n);
    record.Operation = operation;
    record.Result = result;
    record.States = QStringLiteral(R"({"P03":{"device":"+49","sent":"+49","state":"confirmed"}})");
    record.DurationMs = 1000 + n;
    return record;
}

QStringList Uids(const std::vector<TJobRecord>& records) {
    QStringList uids;
    for (const TJobRecord& record : records) {
        uids.append(record.Uid);
    }
    return uids;
}

class Records : public ::testing::TestWithParam<TBackend> {
protected:
    static void SetUpTestSuite() {
        Server = new TPrivatePostgres;
        ServerError = Server->Start();
    }
    static void TearDownTestSuite() {
        delete Server;
        Server = nullptr;
    }

    void SetUp() override {
        if (GetParam() == TBackend::SQLite) {
            FUrl = FDir.filePath(QStringLiteral("db/records.sqlite"));
        } else {
            ASSERT_EQ(ServerError, QString());
            if (!Server->Running()) {
                ASSERT_EQ(Server->Start(), QString());
            }
            const QString name = QStringLiteral("t%1").arg(++Databases);
            ASSERT_EQ(Server->CreateDatabase(name), QString());
            FUrl = Server->Url(name);
        }
        QString error;
        const auto location = TRecordsLocation::Parse(FUrl, error);
        ASSERT_TRUE(location) << error.toStdString();
        FLocation = *location;
    }

    // The database can be neither reached nor written: the server stopped, or the file's
    // folder moved away and a file in its place.
    void Break() {
        if (GetParam() == TBackend::SQLite) {
            ASSERT_TRUE(QDir(FDir.path()).rename(QStringLiteral("db"), QStringLiteral("away")));
            QFile blocker(FDir.filePath(QStringLiteral("db")));
            ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
        } else {
            Server->Stop();
        }
    }
    void Mend() {
        if (GetParam() == TBackend::SQLite) {
            ASSERT_TRUE(QFile::remove(FDir.filePath(QStringLiteral("db"))));
            ASSERT_TRUE(QDir(FDir.path()).rename(QStringLiteral("away"), QStringLiteral("db")));
        } else {
            ASSERT_EQ(Server->Start(), QString());
        }
    }
    QString SpoolPath() const { return FDir.filePath(QStringLiteral("spool/records.jsonl")); }

    std::vector<TJobRecord> All(TRecordStore& store, const TRecordFilter& filter = {}) {
        std::vector<TJobRecord> records;
        const auto error = store.Find(filter, records);
        EXPECT_FALSE(error) << error->toStdString();
        return records;
    }

    static inline TPrivatePostgres* Server = nullptr;
    static inline QString ServerError;
    static inline int Databases = 0;
    QTemporaryDir FDir;
    QString FUrl;
    TRecordsLocation FLocation;
};

} // namespace

TEST_P(Records, ListsNewestFirstByEveryFilterAndKeepsARecordOnce) {
    TRecordStore store(FLocation);
    const std::vector<TJobRecord> records = {
        Sample(0, "4711", "backup", "confirmed"), Sample(1, "4711", "restore", "differs"),
        Sample(2, "4712", "restore", "confirmed"), Sample(26, "4711", "verify", "no-answer")};
    ASSERT_EQ(store.Add(records), std::nullopt);
    ASSERT_FALSE(store.Add({records[1]})); // the same record again is no second record

    const auto stored = All(store);
    ASSERT_EQ(stored.size(), 4u);
    EXPECT_EQ(stored[0], records[3]); // every field comes back as written
    EXPECT_EQ(Uids(stored), Uids({records[3], records[2], records[1], records[0]}));

    const struct {
        TRecordFilter Filter;
        std::vector<int> Expected;
    } cases[] = {
        {{.DeviceId = "4711"}, {3, 1, 0}},
        {{.DeviceId = "4711", .Operation = "restore"}, {1}},
        {{.Result = "confirmed"}, {2, 0}},
        {{.Since = *RecordTimeOf("2024-05-01T10:00:00Z", false)}, {3, 2, 1}},
        {{.Until = *RecordTimeOf("2024-05-01", true)}, {2, 1, 0}},
        {{.Since = *RecordTimeOf("2024-05-02", false)}, {3}},
        {{.DeviceId = "9999"}, {}},
        {{.Limit = 2}, {3, 2}},
    };
    for (const auto& c : cases) {
        std::vector<TJobRecord> expected;
        for (int index : c.Expected) {
            expected.push_back(records[index]);
        }
        EXPECT_EQ(Uids(All(store, c.Filter)), Uids(expected))
            << c.Filter.DeviceId.toStdString() << c.Filter.Since.toStdString()
            << c.Filter.Until.toStdString();
    }
}

TEST_P(Records, KeepsRecordsInTheSpoolUntilTheDatabaseTakesThemInOrder) {
    // Each recorder is one run of a program.
    const TJobRecord first = Sample(0, "4711", "restore", "confirmed");
    ASSERT_TRUE(TRecorder(FLocation, SpoolPath()).Record(first).Stored);

    Break();
    const TJobRecord second = Sample(1, "4711", "verify", "confirmed");
    const TJobRecord third = Sample(2, "4712", "backup", "confirmed");
    {
        TRecorder recorder(FLocation, SpoolPath());
        const auto kept = recorder.Record(second);
        EXPECT_TRUE(kept.Spooled);
        EXPECT_TRUE(kept.Notice.contains(FLocation.Display())) << kept.Notice.toStdString();
        EXPECT_TRUE(kept.Notice.contains(SpoolPath())) << kept.Notice.toStdString();
        const auto again = recorder.Record(third);
        EXPECT_TRUE(again.Spooled);
        EXPECT_EQ(again.Notice, QString()); // said once
    }

    Mend();
    // A replay cut short after its commit leaves stored records in the spool: still one each.
    ASSERT_EQ(TRecordSpool(SpoolPath()).Append(first), std::nullopt);
    TRecorder recorder(FLocation, SpoolPath());
    const TJobRecord fourth = Sample(3, "4711", "restore", "differs");
    ASSERT_TRUE(recorder.Record(fourth).Stored);
    EXPECT_FALSE(QFile::exists(SpoolPath()));
    EXPECT_EQ(Uids(All(recorder.Store())), Uids({fourth, third, second, first}));
}

TEST_P(Records, UpgradesTheFirstSchemaAndRefusesANewerOne) {
    {
        TRecordStore first(FLocation, 1);
        ASSERT_FALSE(first.Open());
        QSqlQuery insert(first.Database());
        ASSERT_TRUE(insert.exec(QStringLiteral(
            "INSERT INTO records VALUES ('old-1', '2023-01-02T03:04:05.000Z', 'bench1', 'ann', "
            "'tervo-cli', '4.3', 'ttyUSB0', '4711', 'V2.3.0', 'VAN', 'restore', 'van.snapshot', "
            "'ab', 'confirmed', '{}', 900)")));
    }
    TRecorder recorder(FLocation, SpoolPath());
    const TJobRecord record = Sample(0, "4711", "station", "confirmed");
    ASSERT_TRUE(recorder.Record(record).Stored);
    {
        QSqlDatabase db = recorder.Store().Database();
        EXPECT_EQ(TRecordSchema::VersionOf(db), TRecordSchema::kVersion);
    }
    const auto stored = All(recorder.Store(), {.DeviceId = "4711"});
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0], record);
    EXPECT_EQ(stored[1].Uid, "old-1");
    EXPECT_EQ(stored[1].ValuesRow, QString());
    EXPECT_EQ(stored[1].DurationMs, 900);

    QSqlQuery(recorder.Store().Database())
        .exec(QStringLiteral("UPDATE schema_version SET version = 3"));
    recorder.Store().Close();
    TRecordStore older(FLocation);
    const auto refused = older.Open();
    ASSERT_TRUE(refused);
    EXPECT_TRUE(refused->contains("schema version 3") && refused->contains("up to 2"))
        << refused->toStdString();
    // Its records wait in the spool for a program that knows the schema.
    const auto kept = recorder.Record(Sample(1, "4711", "verify", "confirmed"));
    EXPECT_TRUE(kept.Spooled);
    EXPECT_TRUE(kept.Notice.contains("schema version 3")) << kept.Notice.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Backends, Records,
                         ::testing::Values(TBackend::SQLite, TBackend::PostgreSQL),
                         [](const auto& info) {
                             return info.param == TBackend::SQLite ? "SQLite" : "PostgreSQL";
                         });

// A file the user may not write: the record waits in the spool; once the file is writable
// again, the next record takes it along. The superuser writes every file, so the program runs
// as an ordinary user in a child process there.
TEST(RecordsFile, AReadOnlyFileSendsRecordsToTheSpool) {
    QTemporaryDir dir;
    ::chmod(QFile::encodeName(dir.path()).constData(), 0777);
    const QString path = dir.filePath(QStringLiteral("records.sqlite"));
    const QString spool = dir.filePath(QStringLiteral("spool.jsonl"));
    const TRecordsLocation location{.Path = path};
    {
        TRecordStore store(location);
        ASSERT_FALSE(store.Open());
    }
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadOther);
    const TJobRecord record = Sample(0, "4711", "restore", "confirmed");
    const auto keep = [&] {
        const auto kept = TRecorder(location, spool).Record(record);
        return kept.Spooled && kept.Notice.contains(QStringLiteral("cannot be written"));
    };
    if (::geteuid() == 0) {
        const pid_t child = ::fork();
        if (child == 0) {
            ::_exit(::setgid(65534) == 0 && ::setuid(65534) == 0 && keep() ? 0 : 1);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    } else {
        ASSERT_TRUE(keep());
    }

    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    TRecorder recorder(location, spool);
    EXPECT_FALSE(recorder.Flush());
    std::vector<TJobRecord> stored;
    ASSERT_FALSE(recorder.Store().Find({}, stored));
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0], record);
}

// Lines a crash cut short are no records: they are moved aside, the others stored.
TEST(RecordsFile, ASpoolLineThatIsNoRecordIsKeptAside) {
    QTemporaryDir dir;
    const QString spool = dir.filePath(QStringLiteral("spool.jsonl"));
    const TJobRecord record = Sample(0, "4711", "restore", "confirmed");
    QFile file(spool);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("{\"uid\":\"cut-sh");
    file.close();
    ASSERT_FALSE(TRecordSpool(spool).Append(record));
    TRecordStore store({.Path = dir.filePath(QStringLiteral("records.sqlite"))});
    const auto replay = TRecordSpool(spool).Replay(store);
    EXPECT_FALSE(replay.Error);
    EXPECT_EQ(replay.Stored, 1);
    EXPECT_EQ(replay.Unreadable, 1);
    QFile bad(spool + QStringLiteral(".bad"));
    ASSERT_TRUE(bad.open(QIODevice::ReadOnly));
    EXPECT_EQ(bad.readAll(), "{\"uid\":\"cut-sh\n");
}

TEST(RecordsFile, AddressesAndTimesAreReadOrRefused) {
    QString error;
    const auto pg = TRecordsLocation::Parse(
        QStringLiteral("postgresql://ann:s%40cret@db.example:6543/fleet"), error);
    ASSERT_TRUE(pg);
    EXPECT_EQ(pg->Kind, TRecordsLocation::TKind::PostgreSQL);
    EXPECT_EQ(std::tuple(pg->User, pg->Password, pg->Host, pg->Port, pg->Database),
              std::tuple(QString("ann"), QString("s@cret"), QString("db.example"), 6543,
                         QString("fleet")));
    EXPECT_EQ(pg->Display(), "postgresql://ann@db.example:6543/fleet");
    const auto socket =
        TRecordsLocation::Parse(QStringLiteral("postgresql:///fleet?host=/run/pg"), error);
    ASSERT_TRUE(socket);
    EXPECT_EQ(socket->Host, "/run/pg");
    const auto file = TRecordsLocation::Parse(QStringLiteral("rec.sqlite"), error, "/var/x");
    ASSERT_TRUE(file);
    EXPECT_EQ(file->Path, "/var/x/rec.sqlite");
    for (const char* bad : {"mysql://a@b/c", "postgresql://a@b:99999/c", "postgresql://a@b/", ""}) {
        EXPECT_FALSE(TRecordsLocation::Parse(QString::fromLatin1(bad), error)) << bad;
    }

    EXPECT_EQ(RecordTimeOf("2024-05-01", false), "2024-05-01T00:00:00.000Z");
    EXPECT_EQ(RecordTimeOf("2024-05-01", true), "2024-05-01T23:59:59.999Z");
    EXPECT_EQ(RecordTimeOf("2024-05-01T12:30+02:00", false), "2024-05-01T10:30:00.000Z");
    EXPECT_EQ(RecordTimeOf("2024-05-01T12:30", false), "2024-05-01T12:30:00.000Z");
    EXPECT_EQ(RecordTimeOf("yesterday", false), std::nullopt);
}
