// The service client against the reference service on loopback: the bytes each operation sends,
// how answers are read, and what transport failures leave behind.
#include "service/ServiceClient.h"

#include "engine/BookDocument.h"
#include "service/TextEncoding.h"
#include "support/DevService.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>

#include <chrono>

namespace {

constexpr const char* kAuthorization = "Basic TWFyYmxleUdsaW50OnFwdnJ0I2hzeG1vYQ==";
constexpr const char* kForm = "application/x-www-form-urlencoded";

class ServiceClientTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(service.IsRunning()) << service.Error();
        client = std::make_unique<ServiceClient>(service.BaseUrl());
        client->OpenSession();
    }

    // Signs in as demo and forgets the requests so far.
    void SignIn(bool autoSignIn = false) {
        ASSERT_EQ(client->Login(QStringLiteral("demo"), QStringLiteral("demo"), autoSignIn),
                  ServiceClient::ResultOk);
        service.ClearRequests();
    }

    // The one request recorded since the last ClearRequests.
    DevService::Request OnlyRequest() {
        const auto requests = service.Requests();
        EXPECT_EQ(requests.size(), 1u);
        return requests.empty() ? DevService::Request{} : requests.front();
    }

    // Makes the next answer on `path` status 200 with these bytes.
    void Answer(const std::string& path, const std::string& body) {
        DevService::Fault f;
        f.path = path;
        f.status = 200;
        f.body = body;
        f.times = 1;
        ASSERT_TRUE(service.SetFault(f));
    }

    int LoginAnswered(const std::string& answer) {
        Answer("/application/login", answer);
        return client->Login(QStringLiteral("demo"), QStringLiteral("demo"));
    }

    DevService service;
    std::unique_ptr<ServiceClient> client;
};

TEST_F(ServiceClientTest, LoginSendsTheSignInFormWithCredentials) {
    ASSERT_EQ(client->Login(QStringLiteral("demo"), QStringLiteral("demo"), false), ServiceClient::ResultOk);
    EXPECT_TRUE(client->IsSignedIn());
    EXPECT_EQ(client->StartBookId(), 1);
    EXPECT_TRUE(client->Token().isEmpty());

    const auto r = OnlyRequest();
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.target, "/application/login");
    EXPECT_EQ(r.Header("Authorization"), kAuthorization);
    EXPECT_EQ(r.Header("User-Agent"), "Lexicarta Desktop");
    EXPECT_EQ(r.Header("Content-Type"), kForm);
    EXPECT_FALSE(r.HasHeader("Cookie"));
    EXPECT_FALSE(r.HasHeader("Expect"));
    EXPECT_EQ(r.body, "_method=POST&data%5BUser%5D%5Buser%5D=demo&data%5BUser%5D%5Bpassword%5D=demo");
}

TEST_F(ServiceClientTest, LoginWithAutoFlagAsksForAToken) {
    ASSERT_EQ(client->Login(QStringLiteral("demo"), QStringLiteral("demo"), true), ServiceClient::ResultOk);
    EXPECT_EQ(client->Token().size(), 32);
    EXPECT_EQ(OnlyRequest().body, "_method=POST&data%5BUser%5D%5Buser%5D=demo&data%5BUser%5D%5Bpassword%5D="
                                  "demo&data%5BUser%5D%5Bauto%5D=1");
}

TEST_F(ServiceClientTest, LoginPercentEncodesUserAndPassword) {
    ASSERT_EQ(client->Login(QStringLiteral("a b"), QStringLiteral("p+w")), ServiceClient::ResultOk);
    EXPECT_EQ(client->StartBookId(), 6);
    EXPECT_EQ(OnlyRequest().body,
              "_method=POST&data%5BUser%5D%5Buser%5D=a%20b&data%5BUser%5D%5Bpassword%5D=p%2Bw");

    // Hangul goes as the escapes of its UTF-8 bytes, which the service decodes back.
    service.ClearRequests();
    ASSERT_EQ(client->Login(QStringLiteral("학습자"), QStringLiteral("비밀 1+1")), ServiceClient::ResultOk);
    EXPECT_EQ(client->StartBookId(), 0); // no books
    EXPECT_EQ(OnlyRequest().body, "_method=POST&data%5BUser%5D%5Buser%5D=%ED%95%99%EC%8A%B5%EC%9E%90"
                                  "&data%5BUser%5D%5Bpassword%5D=%EB%B9%84%EB%B0%80%201%2B1");

    // Empty fields are sent all the same; the service refuses them.
    service.ClearRequests();
    EXPECT_EQ(client->Login(QString(), QString()), ServiceClient::ResultRefused);
    EXPECT_EQ(OnlyRequest().body, "_method=POST&data%5BUser%5D%5Buser%5D=&data%5BUser%5D%5Bpassword%5D=");
}

TEST_F(ServiceClientTest, RefusedLoginClearsTheSignedInFlag) {
    SignIn();
    EXPECT_EQ(client->Login(QStringLiteral("demo"), QStringLiteral("wrong")), ServiceClient::ResultRefused);
    EXPECT_FALSE(client->IsSignedIn());
}

TEST_F(ServiceClientTest, LoginAnswerRules) {
    SignIn(true);
    const QString token = client->Token();

    // "ok" alone: start book 0, token kept.
    EXPECT_EQ(LoginAnswered("ok"), ServiceClient::ResultOk);
    EXPECT_EQ(client->StartBookId(), 0);
    EXPECT_EQ(client->Token(), token);

    // Everything after the second ';' is the token.
    EXPECT_EQ(LoginAnswered("ok;77;abc;def"), ServiceClient::ResultOk);
    EXPECT_EQ(client->StartBookId(), 77);
    EXPECT_EQ(client->Token(), QStringLiteral("abc;def"));

    // The book id is read like wcstol: blanks and a sign first, stop at the first non-digit.
    EXPECT_EQ(LoginAnswered("ok; -12x"), ServiceClient::ResultOk);
    EXPECT_EQ(client->StartBookId(), -12);
    EXPECT_EQ(LoginAnswered("ok;abc"), ServiceClient::ResultOk);
    EXPECT_EQ(client->StartBookId(), 0);
    EXPECT_EQ(LoginAnswered("ok;99999999999"), ServiceClient::ResultOk);
    EXPECT_EQ(client->StartBookId(), INT32_MAX);

    // "ok" is compared exactly.
    EXPECT_EQ(LoginAnswered("OK;77"), ServiceClient::ResultRefused);
    EXPECT_FALSE(client->IsSignedIn());
    EXPECT_EQ(LoginAnswered("ok\n"), ServiceClient::ResultRefused);
    EXPECT_EQ(LoginAnswered(" ok;1"), ServiceClient::ResultRefused);
    EXPECT_EQ(LoginAnswered(""), ServiceClient::ResultRefused);
    EXPECT_EQ(client->Token(), QStringLiteral("abc;def"));
}

TEST_F(ServiceClientTest, TokenLoginSignsInWithTheStoredToken) {
    SignIn(true);
    const QString token = client->Token();

    ServiceClient fresh(service.BaseUrl());
    fresh.OpenSession();
    service.ClearRequests();
    ASSERT_EQ(fresh.TokenLogin(token, QStringLiteral("demo")), ServiceClient::ResultOk);
    EXPECT_TRUE(fresh.IsSignedIn());
    EXPECT_EQ(fresh.StartBookId(), 1);
    EXPECT_TRUE(fresh.Token().isEmpty()); // the token is never changed by TokenLogin

    const auto r = OnlyRequest();
    EXPECT_EQ(r.target, "/application/auto_login");
    EXPECT_EQ(r.Header("Authorization"), kAuthorization);
    EXPECT_EQ(r.Header("Content-Type"), kForm);
    EXPECT_EQ(r.body, "_method=POST&data%5BAuto%5D%5Btoken1%5D=ZGVtbw==&data%5BAuto%5D%5Btoken2%5D=" +
                          token.toStdString());

    // The session it opened is the signed-in one.
    QString books;
    EXPECT_EQ(fresh.GetLibrary(books), ServiceClient::ResultOk);
}

TEST_F(ServiceClientTest, TokenLoginSendsTheUserIdInTheKoreanCodePage) {
    ASSERT_EQ(client->Login(QStringLiteral("학습자"), QStringLiteral("비밀 1+1"), true),
              ServiceClient::ResultOk);
    const QString token = client->Token();
    service.ClearRequests();

    ServiceClient fresh(service.BaseUrl());
    ASSERT_EQ(fresh.TokenLogin(token, QStringLiteral("학습자")), ServiceClient::ResultOk);
    EXPECT_TRUE(fresh.IsSignedIn());
    // CP949 bytes C7 D0 BD C0 C0 DA, in Base64, sent without percent-encoding.
    EXPECT_EQ(OnlyRequest().body,
              "_method=POST&data%5BAuto%5D%5Btoken1%5D=x9C9wMDa&data%5BAuto%5D%5Btoken2%5D=" +
                  token.toStdString());
}

TEST_F(ServiceClientTest, TokenLoginAnswerRules) {
    // A refused token is still ResultOk; the caller looks at the flag.
    EXPECT_EQ(client->TokenLogin(QStringLiteral("nonsense"), QStringLiteral("demo")),
              ServiceClient::ResultOk);
    EXPECT_FALSE(client->IsSignedIn());

    Answer("/application/auto_login", "error");
    EXPECT_EQ(client->TokenLogin(QStringLiteral("x"), QStringLiteral("demo")), ServiceClient::ResultOk);
    EXPECT_FALSE(client->IsSignedIn());

    // A third field is part of the book id text, which stops at its first non-digit.
    Answer("/application/auto_login", "ok;12;zzz");
    EXPECT_EQ(client->TokenLogin(QStringLiteral("x"), QStringLiteral("demo")), ServiceClient::ResultOk);
    EXPECT_TRUE(client->IsSignedIn());
    EXPECT_EQ(client->StartBookId(), 12);

    // A refused token leaves an earlier sign-in as it was.
    Answer("/application/auto_login", "error");
    EXPECT_EQ(client->TokenLogin(QStringLiteral("x"), QStringLiteral("demo")), ServiceClient::ResultOk);
    EXPECT_TRUE(client->IsSignedIn());
    EXPECT_EQ(client->StartBookId(), 12);
}

TEST_F(ServiceClientTest, LibraryListsTheBooksOfTheSignedInUser) {
    SignIn();
    QString books;
    ASSERT_EQ(client->GetLibrary(books), ServiceClient::ResultOk);
    EXPECT_EQ(books, QStringLiteral(
                         R"x([[1,"기초 영단어 60"],[2,"발음과 함께 듣는 영단어"],)x"
                         R"x([3,"그림으로 익히는 영단어"],[4,"여행 영어 (스타일)"],[5,"빈 단어장"],0])x"));

    const auto r = OnlyRequest();
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.target, "/application/library");
    EXPECT_EQ(r.Header("Authorization"), kAuthorization);
    EXPECT_EQ(r.Header("Content-Type"), kForm); // the header is added although nothing is sent
    EXPECT_EQ(r.Header("Content-Length"), "0");
    EXPECT_EQ(r.body, "");
    EXPECT_EQ(r.Header("Cookie").rfind("LEXICARTA_SID=", 0), 0u);
}

TEST_F(ServiceClientTest, FailedOperationsLeaveTheCallersTextAlone) {
    // Not signed in: the service answers 403.
    QString text = QStringLiteral("before");
    EXPECT_EQ(client->GetLibrary(text), ServiceClient::ResultFailed);
    EXPECT_EQ(client->GetBook(1, text), ServiceClient::ResultFailed);
    EXPECT_EQ(text, QStringLiteral("before"));
}

TEST_F(ServiceClientTest, BookDocumentsParseAndCarryTheirPlugins) {
    SignIn();
    for (int32_t id = 1; id <= 5; ++id) {
        QString text;
        ASSERT_EQ(client->GetBook(id, text), ServiceClient::ResultOk) << id;
        const auto parsed = BookDocument::Parse(text, uint32_t(id));
        ASSERT_TRUE(parsed.book) << id << ": " << parsed.error.toStdString();
        const Book& book = *parsed.book;
        switch (id) {
        case 1:
            EXPECT_EQ(book.vocabularies.size(), 60u);
            EXPECT_EQ(book.vocabularies.front().id, 1001u);
            EXPECT_FALSE(book.vocabularies.front().example.isEmpty());
            EXPECT_FALSE(book.has_sound || book.has_image || book.has_style);
            break;
        case 2:
            EXPECT_TRUE(book.has_sound);
            EXPECT_NE(book.sound.type, QStringLiteral("url"));
            EXPECT_EQ(book.sound.url,
                      service.BaseUrl() + QStringLiteral("/application/plugin/speech/%name_l%"));
            break;
        case 3:
            EXPECT_TRUE(book.has_image);
            EXPECT_EQ(book.image.type, QStringLiteral("url"));
            break;
        case 4:
            EXPECT_TRUE(book.has_style);
            EXPECT_TRUE(book.style.contains(QStringLiteral("\"background\"")));
            break;
        case 5:
            EXPECT_TRUE(book.vocabularies.empty());
            break;
        }
    }
    const auto r = service.Requests().back();
    EXPECT_EQ(r.method, "GET");
    EXPECT_EQ(r.target, "/application/book/5");
    EXPECT_EQ(r.Header("Authorization"), kAuthorization);
    EXPECT_FALSE(r.HasHeader("Content-Type"));

    // A book that is not the user's is the empty answer; the id goes as a signed number.
    service.ClearRequests();
    QString text = QStringLiteral("x");
    EXPECT_EQ(client->GetBook(-7, text), ServiceClient::ResultOk);
    EXPECT_EQ(text, QString());
    EXPECT_EQ(OnlyRequest().target, "/application/book/-7");
}

TEST_F(ServiceClientTest, PictureAndPronunciationPluginsAnswer) {
    QString pictureUrl;
    ASSERT_EQ(
        client->FetchUrl(service.BaseUrl() + QStringLiteral("/application/plugin/picture_url/1?word=cat"),
                         pictureUrl),
        ServiceClient::ResultOk);
    EXPECT_EQ(pictureUrl, service.BaseUrl() + QStringLiteral("/application/plugin/picture/cat.svg"));
    EXPECT_FALSE(service.Requests().back().HasHeader("Authorization"));

    QTemporaryDir dir;
    const QString svg = dir.filePath(QStringLiteral("cat.svg"));
    ASSERT_EQ(client->DownloadFile(svg, pictureUrl), ServiceClient::ResultOk);
    QFile picture(svg);
    ASSERT_TRUE(picture.open(QIODevice::ReadOnly));
    EXPECT_TRUE(picture.readAll().startsWith("<svg"));

    const QString wav = dir.filePath(QStringLiteral("hello.wav"));
    ASSERT_EQ(
        client->DownloadFile(wav, service.BaseUrl() + QStringLiteral("/application/plugin/speech/hello")),
        ServiceClient::ResultOk);
    QFile f(wav);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.read(4), QByteArray("RIFF"));
}

TEST_F(ServiceClientTest, APluginAnswerIsASmallHttpUrlOrNothing) {
    const QString url = service.BaseUrl() + QStringLiteral("/plugin");
    QString text = QStringLiteral("kept");
    LogCapture log;

    // Kept as it arrives, line break and all.
    Answer("/plugin", "https://pictures.example/cat.png\n");
    ASSERT_EQ(client->FetchUrl(url, text), ServiceClient::ResultOk);
    EXPECT_EQ(text, QStringLiteral("https://pictures.example/cat.png\n"));

    // An error page, another scheme, or a long answer: the fetch fails and the caller keeps its text.
    text = QStringLiteral("kept");
    for (const std::string& body : {std::string("<html>Not found</html>"), std::string("file:///etc/passwd"),
                                    std::string(), "http://h/" + std::string(4096, 'a')}) {
        Answer("/plugin", body);
        EXPECT_EQ(client->FetchUrl(url, text), ServiceClient::ResultFailed) << body.substr(0, 30);
    }
    EXPECT_EQ(text, QStringLiteral("kept"));
    EXPECT_EQ(log.Lines().back(), QStringLiteral("ERROR# Answer over 4096 bytes"));
}

TEST_F(ServiceClientTest, MarksAreStoredAndShownByTheNextLoad) {
    SignIn();
    EXPECT_EQ(client->Complete(1002, 1), ServiceClient::ResultOk);
    const auto r = OnlyRequest();
    EXPECT_EQ(r.method, "GET");
    EXPECT_EQ(r.target, "/application/complete/1002/book_id:1");
    EXPECT_EQ(r.Header("Authorization"), kAuthorization);
    EXPECT_EQ(service.Marks("demo"), std::vector<int64_t>{1002});

    QString text;
    ASSERT_EQ(client->GetBook(1, text), ServiceClient::ResultOk);
    auto parsed = BookDocument::Parse(text, 1);
    ASSERT_TRUE(parsed.book);
    EXPECT_FALSE(parsed.book->vocabularies[0].complete);
    EXPECT_TRUE(parsed.book->vocabularies[1].complete);

    // A word of another book is refused; ids go as unsigned numbers.
    service.ClearRequests();
    EXPECT_EQ(client->Complete(4294967295u, 1), ServiceClient::ResultRefused);
    EXPECT_EQ(OnlyRequest().target, "/application/complete/4294967295/book_id:1");

    service.ClearRequests();
    EXPECT_EQ(client->ClearComplete(1), ServiceClient::ResultOk);
    EXPECT_EQ(OnlyRequest().target, "/application/clear_complete/1");
    EXPECT_TRUE(service.Marks("demo").empty());
    EXPECT_EQ(client->ClearComplete(99), ServiceClient::ResultFailed);
}

TEST_F(ServiceClientTest, MarkAnswersMustBeExactlyOk) {
    SignIn();
    // A mark answered otherwise is refused (never sent again); a failed status is a failure.
    Answer("/application/complete/1001/book_id:1", "ok\n");
    EXPECT_EQ(client->Complete(1001, 1), ServiceClient::ResultRefused);
    DevService::Fault unavailable;
    unavailable.path = "/application/complete/1001/book_id:1";
    unavailable.status = 503;
    ASSERT_TRUE(service.SetFault(unavailable));
    EXPECT_EQ(client->Complete(1001, 1), ServiceClient::ResultFailed);
    Answer("/application/clear_complete/1", "OK");
    EXPECT_EQ(client->ClearComplete(1), ServiceClient::ResultFailed);
    Answer("/application/clear_complete/1", "ok ");
    EXPECT_EQ(client->ClearComplete(1), ServiceClient::ResultFailed);
}

TEST_F(ServiceClientTest, UpdateNamesTheNewestVersionAndItsInstaller) {
    QString answer;
    ASSERT_EQ(client->GetUpdate(answer), ServiceClient::ResultOk);
    EXPECT_EQ(answer, QStringLiteral("0.1;") + service.BaseUrl() +
                          QStringLiteral("/application/installer/lexicarta-desktop-0.1-setup.run"));
    const auto r = OnlyRequest();
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.target, "/application/update");
    EXPECT_EQ(r.Header("Authorization"), kAuthorization);
    EXPECT_FALSE(r.HasHeader("Content-Type")); // no form header on this one
    EXPECT_EQ(r.body, "");

    ASSERT_TRUE(service.SetNewestVersion("0.10"));
    ASSERT_EQ(client->GetUpdate(answer), ServiceClient::ResultOk);
    EXPECT_TRUE(answer.startsWith(QStringLiteral("0.10;")));
}

TEST_F(ServiceClientTest, GetTokenReportsEveryFailureAsNoRequest) {
    QString token = QStringLiteral("kept");
    EXPECT_EQ(client->GetToken(token), ServiceClient::ResultNoRequest); // 403: not signed in
    EXPECT_EQ(token, QStringLiteral("kept"));

    SignIn();
    ASSERT_EQ(client->GetToken(token), ServiceClient::ResultOk);
    EXPECT_EQ(token.size(), 32);
    const auto r = OnlyRequest();
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.target, "/application/get_token");
    EXPECT_FALSE(r.HasHeader("Authorization"));
    EXPECT_EQ(r.Header("Content-Type"), kForm);

    DevService::Fault drop;
    drop.path = "/application/get_token";
    drop.drop = true;
    ASSERT_TRUE(service.SetFault(drop));
    EXPECT_EQ(client->GetToken(token), ServiceClient::ResultNoRequest);
}

TEST_F(ServiceClientTest, LearningLogFormAndAnswer) {
    SignIn();
    ASSERT_TRUE(service.SetLogDate("2026-03-04"));
    QByteArray date;
    ASSERT_EQ(client->SaveLearningLog(QByteArray(), QByteArrayLiteral("12,7"), date),
              ServiceClient::ResultOk);
    EXPECT_EQ(date, QByteArrayLiteral("2026-03-04"));
    auto r = OnlyRequest();
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.target, "/application/save_learning_log");
    EXPECT_EQ(r.body, "_method=POST"); // no date: no content either
    EXPECT_FALSE(r.HasHeader("Authorization"));
    EXPECT_EQ(r.Header("Content-Type"), kForm);

    service.ClearRequests();
    ASSERT_EQ(client->SaveLearningLog(date, QByteArrayLiteral("1012,1007,1012"), date),
              ServiceClient::ResultOk);
    EXPECT_EQ(OnlyRequest().body,
              "_method=POST&LearningLogDate=2026-03-04&LearningLogContent=1012,1007,1012");
    const auto log = service.LearningLog("demo");
    ASSERT_EQ(log.count("2026-03-04"), 1u);
    EXPECT_EQ(log.at("2026-03-04"), (std::vector<int64_t>{1012, 1007}));

    // The answer goes back to the caller in the Korean code page.
    Answer("/application/save_learning_log", "2026년");
    ASSERT_EQ(client->SaveLearningLog(date, QByteArray(), date), ServiceClient::ResultOk);
    EXPECT_EQ(date, QByteArrayLiteral("2026\xB3\xE2"));
}

TEST_F(ServiceClientTest, BodiesAreReadInKilobyteSlicesCutAtZeroBytes) {
    QString text;

    // An exact multiple of 1024 bytes is read whole.
    Answer("/application/update", std::string(2048, 'x'));
    ASSERT_EQ(client->GetUpdate(text), ServiceClient::ResultOk);
    EXPECT_EQ(text, QString(2048, QLatin1Char('x')));

    // A zero byte drops the rest of its own slice only.
    std::string body = std::string(1024, 'a') + std::string(1024, 'b') + std::string(100, 'c');
    body[1500] = '\0';
    Answer("/application/update", body);
    ASSERT_EQ(client->GetUpdate(text), ServiceClient::ResultOk);
    EXPECT_EQ(text, QString(1024, QLatin1Char('a')) + QString(1500 - 1024, QLatin1Char('b')) +
                        QString(100, QLatin1Char('c')));

    // The real library answer padded to a kilobyte, and cut by a zero byte.
    SignIn();
    QString books;
    ASSERT_EQ(client->GetLibrary(books), ServiceClient::ResultOk);
    DevService::Fault pad;
    pad.path = "/application/library";
    pad.pad1024 = true;
    pad.times = 1;
    ASSERT_TRUE(service.SetFault(pad));
    ASSERT_EQ(client->GetLibrary(text), ServiceClient::ResultOk);
    EXPECT_EQ(text.toUtf8().size(), 1024);
    EXPECT_EQ(text.trimmed(), books);

    DevService::Fault zero;
    zero.path = "/application/library";
    zero.zeroAt = 5;
    zero.times = 1;
    ASSERT_TRUE(service.SetFault(zero));
    ASSERT_EQ(client->GetLibrary(text), ServiceClient::ResultOk);
    EXPECT_EQ(text, books.left(5));
}

TEST_F(ServiceClientTest, AnswersAreDecodedFromUtf8) {
    Answer("/application/update", "\xED\x95\x9C\xEA\xB8\x80 caf\xC3\xA9");
    QString text;
    ASSERT_EQ(client->GetUpdate(text), ServiceClient::ResultOk);
    EXPECT_EQ(text, QStringLiteral("한글 café"));
}

TEST_F(ServiceClientTest, StatusOtherThan200FailsWithoutResettingTheSession) {
    SignIn(true);
    const QString token = client->Token();
    DevService::Fault f;
    f.path = "/application/login";
    f.status = 500;
    f.body = "ok;5";
    f.times = 1;
    ASSERT_TRUE(service.SetFault(f));
    // Never ResultRefused for a status other than 200, and the sign-in state stays.
    EXPECT_EQ(client->Login(QStringLiteral("demo"), QStringLiteral("wrong")), ServiceClient::ResultFailed);
    EXPECT_TRUE(client->IsSignedIn());
    EXPECT_EQ(client->Token(), token);

    f.path = "/application/library";
    f.status = 404;
    ASSERT_TRUE(service.SetFault(f));
    QString text = QStringLiteral("kept");
    EXPECT_EQ(client->GetLibrary(text), ServiceClient::ResultFailed);
    EXPECT_EQ(text, QStringLiteral("kept"));
    // The cookie survived: the service still knows the user.
    EXPECT_EQ(client->GetLibrary(text), ServiceClient::ResultOk);
    EXPECT_TRUE(client->SignInSessionIntact());
}

TEST_F(ServiceClientTest, TransportErrorLogsAndStartsAFreshSession) {
    SignIn();
    LogCapture log;
    for (bool truncate : {false, true}) {
        ASSERT_EQ(client->Login(QStringLiteral("demo"), QStringLiteral("demo")), ServiceClient::ResultOk);
        EXPECT_TRUE(client->SignInSessionIntact()); // a new sign-in is on the session in use
        DevService::Fault f;
        f.path = "/application/library";
        f.drop = !truncate;
        f.truncate = truncate;
        ASSERT_TRUE(service.SetFault(f));
        QString text = QStringLiteral("kept");
        EXPECT_EQ(client->GetLibrary(text), ServiceClient::ResultFailed);
        ASSERT_TRUE(service.ClearFaults());
        EXPECT_EQ(text, QStringLiteral("kept"));
        EXPECT_TRUE(client->IsSignedIn()); // the flag is not touched
        EXPECT_TRUE(client->HasSession());
        EXPECT_FALSE(client->SignInSessionIntact()); // but the service no longer knows the client

        // The next request goes out on a new session without the sign-in cookie.
        service.ClearRequests();
        EXPECT_EQ(client->GetLibrary(text), ServiceClient::ResultFailed);
        EXPECT_FALSE(OnlyRequest().HasHeader("Cookie"));
    }
    const QStringList lines = log.Lines();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0],
              QStringLiteral("ERROR# Connect Failed[52] :Server returned nothing (no headers, no data)"));
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("ERROR# Connect Failed[18] :"))) << lines[1].toStdString();
}

TEST_F(ServiceClientTest, ConnectionRefusedIsATransportError) {
    const int port = service.Port();
    service.Stop();
    LogCapture log;
    ServiceClient closed(QStringLiteral("http://127.0.0.1:%1").arg(port));
    QString text;
    EXPECT_EQ(closed.GetLibrary(text), ServiceClient::ResultFailed);
    EXPECT_EQ(closed.GetToken(text), ServiceClient::ResultNoRequest);
    ASSERT_EQ(log.Lines().size(), 2);
    EXPECT_EQ(log.Lines()[0], QStringLiteral("ERROR# Connect Failed[7] :Couldn't connect to server"));
}

TEST_F(ServiceClientTest, AStalledAnswerEndsAtTheStallTimeout) {
    client->SetTimeouts(std::chrono::milliseconds(2000), std::chrono::seconds(1));
    DevService::Fault stall;
    stall.path = "/application/update";
    stall.delayMs = 30000;
    stall.times = 1;
    ASSERT_TRUE(service.SetFault(stall));
    LogCapture log;
    QString text;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(client->GetUpdate(text), ServiceClient::ResultFailed);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_LT(took, std::chrono::seconds(10));
    ASSERT_EQ(log.Lines().size(), 1);
    EXPECT_TRUE(log.Lines()[0].startsWith(QStringLiteral("ERROR# Connect Failed[28] :")));
}

TEST_F(ServiceClientTest, RequestsTheUserWaitsForEndAtTheirTotalLimit) {
    // Connecting and silence are allowed far longer than the whole exchange: only the total limit can
    // end these, as it ends an answer that trickles in.
    client->SetTimeouts(std::chrono::milliseconds(30000), std::chrono::seconds(30));
    client->SetTotalLimits(std::chrono::milliseconds(700), std::chrono::milliseconds(700));
    SignIn();
    DevService::Fault slow;
    slow.path = "*";
    slow.delayMs = 20000;
    ASSERT_TRUE(service.SetFault(slow));
    QString text;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(client->GetLibrary(text), ServiceClient::ResultFailed);
    EXPECT_EQ(client->GetUpdate(text), ServiceClient::ResultFailed);
    EXPECT_EQ(client->GetToken(text), ServiceClient::ResultNoRequest);
    EXPECT_EQ(client->Login(QStringLiteral("demo"), QStringLiteral("demo")), ServiceClient::ResultFailed);
    EXPECT_EQ(client->TokenLogin(QStringLiteral("t"), QStringLiteral("demo")), ServiceClient::ResultFailed);
    QTemporaryDir dir;
    EXPECT_EQ(client->DownloadFile(dir.filePath(QStringLiteral("setup.exe")),
                                   service.BaseUrl() + QStringLiteral("/application/installer/setup.exe")),
              ServiceClient::ResultFailed);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(15));
    // A book may take longer than that: its load has no total limit of this kind.
    ASSERT_TRUE(service.ClearFaults());
    slow.path = "/application/book/*";
    slow.delayMs = 1500;
    slow.times = 1;
    ASSERT_TRUE(service.SetFault(slow));
    SignIn();
    EXPECT_EQ(client->GetBook(1, text), ServiceClient::ResultOk);
}

TEST_F(ServiceClientTest, AnAnswerOverTheCapFailsThatRequestAlone) {
    SignIn();
    DevService::Fault big;
    big.path = "/application/update";
    big.padTo = 64L * 1024 * 1024 + 1;
    ASSERT_TRUE(service.SetFault(big));
    LogCapture log;
    QString text = QStringLiteral("kept");
    EXPECT_EQ(client->GetUpdate(text), ServiceClient::ResultFailed);
    EXPECT_EQ(text, QStringLiteral("kept"));
    EXPECT_EQ(log.Lines(), QStringList{QStringLiteral("ERROR# Answer over 67108864 bytes")});
    // Not a transport error: the session and its sign-in at the service stay.
    service.ClearRequests();
    EXPECT_EQ(client->GetLibrary(text), ServiceClient::ResultOk);
    EXPECT_TRUE(OnlyRequest().HasHeader("Cookie"));
}

TEST_F(ServiceClientTest, UnparsableUrlsSendNothing) {
    LogCapture log;
    QString text = QStringLiteral("kept");
    EXPECT_EQ(client->FetchUrl(QStringLiteral("not a url"), text), ServiceClient::ResultNoRequest);
    EXPECT_EQ(client->FetchUrl(QStringLiteral("ftp://127.0.0.1/x"), text), ServiceClient::ResultNoRequest);
    EXPECT_EQ(client->FetchUrl(QString(), text), ServiceClient::ResultNoRequest);
    EXPECT_EQ(text, QStringLiteral("kept"));
    EXPECT_EQ(log.Lines(), QStringList(3, QStringLiteral("ERROR# URL Parsing")));

    // A client whose service address is broken: only GetBook and SaveLearningLog say so.
    ServiceClient broken(QStringLiteral("nowhere"));
    EXPECT_EQ(broken.GetLibrary(text), ServiceClient::ResultNoRequest);
    EXPECT_EQ(broken.Login(QStringLiteral("demo"), QStringLiteral("demo")), ServiceClient::ResultNoRequest);
    EXPECT_EQ(broken.GetBook(1, text), ServiceClient::ResultNoRequest);
    QByteArray date;
    EXPECT_EQ(broken.SaveLearningLog(QByteArray(), QByteArray(), date), ServiceClient::ResultNoRequest);
    EXPECT_EQ(log.Lines().size(), 5);
    EXPECT_TRUE(service.Requests().empty());
}

TEST_F(ServiceClientTest, LogoutForgetsTheSignInAndItsCookies) {
    SignIn(true);
    const ServiceClient::Account before = client->CurrentAccount();
    EXPECT_TRUE(before.signedIn);
    EXPECT_EQ(before.startBookId, 1);
    EXPECT_FALSE(before.token.isEmpty());
    client->Logout();
    const ServiceClient::Account after = client->CurrentAccount();
    EXPECT_FALSE(after.signedIn);
    EXPECT_TRUE(after.token.isEmpty());
    EXPECT_TRUE(client->HasSession());

    QString text;
    EXPECT_EQ(client->GetLibrary(text), ServiceClient::ResultFailed);
    EXPECT_FALSE(OnlyRequest().HasHeader("Cookie"));
}

TEST_F(ServiceClientTest, ResetSessionDropsCookiesAndTheNextRequestOpensOne) {
    SignIn();
    client->ResetSession();
    EXPECT_FALSE(client->HasSession());
    QString text;
    EXPECT_EQ(client->GetUpdate(text), ServiceClient::ResultOk);
    EXPECT_TRUE(client->HasSession());
    EXPECT_FALSE(OnlyRequest().HasHeader("Cookie"));
}

TEST_F(ServiceClientTest, DownloadFileUsesItsOwnHandleWithCredentials) {
    SignIn();
    QString answer;
    ASSERT_EQ(client->GetUpdate(answer), ServiceClient::ResultOk);
    const QString url = answer.section(QLatin1Char(';'), 1);
    service.ClearRequests();

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("setup.run"));
    ASSERT_EQ(client->DownloadFile(path, url), ServiceClient::ResultOk);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().startsWith("#!/bin/sh\n"));
    const auto r = OnlyRequest();
    EXPECT_EQ(r.method, "GET");
    EXPECT_EQ(r.Header("Authorization"), kAuthorization);
    EXPECT_EQ(r.Header("User-Agent"), "HTTPFILE");
    EXPECT_FALSE(r.HasHeader("Cookie")); // not the shared session
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("setup.run")});
}

TEST_F(ServiceClientTest, FailedDownloadsLeaveNoFileBehind) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("setup.run"));
    const QString url =
        service.BaseUrl() + QStringLiteral("/application/installer/lexicarta-desktop-0.2-setup.run");

    // Status other than 200: no file at all.
    EXPECT_EQ(client->DownloadFile(path, service.BaseUrl() + QStringLiteral("/application/installer/other")),
              ServiceClient::ResultFailed);
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());

    // A body cut off in the middle: the partial file is removed, an earlier file survives.
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    DevService::Fault cut;
    cut.path = "/application/installer/*";
    cut.truncate = true;
    ASSERT_TRUE(service.SetFault(cut));
    EXPECT_EQ(client->DownloadFile(path, url), ServiceClient::ResultFailed);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("setup.run")});
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), QByteArray("old"));

    // A folder that cannot be written.
    EXPECT_EQ(client->DownloadFile(dir.filePath(QStringLiteral("missing/setup.run")), url),
              ServiceClient::ResultFailed);
    EXPECT_EQ(client->DownloadFile(QString(), url), ServiceClient::ResultFailed);
    EXPECT_EQ(client->DownloadFile(path, QStringLiteral("not a url")), ServiceClient::ResultFailed);
}

} // namespace
