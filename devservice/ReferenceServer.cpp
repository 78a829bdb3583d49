#include "devservice/ReferenceServer.h"

#include "devservice/FaultAnswer.h"
#include "devservice/FormCodec.h"
#include "devservice/PictureMaker.h"
#include "devservice/WebPages.h"

#include <httplib.h>

#include <QDate>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QUrl>

#include <random>
#include <regex>

namespace {

constexpr const char* kSessionCookie = "LEXICARTA_SID";
constexpr const char* kText = "text/plain; charset=utf-8";
constexpr const char* kHtml = "text/html; charset=utf-8";
// Basic credentials "MarbleyGlint:qpvrt#hsxmoa".
constexpr const char* kAuthorization = "Basic TWFyYmxleUdsaW50OnFwdnJ0I2hzeG1vYQ==";

std::string utf8(const QString& text) {
    return text.toStdString();
}

QString fromStd(const std::string& text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

void answerText(httplib::Response& res, const std::string& text) {
    res.set_content(text, kText);
}

void answerHtml(httplib::Response& res, const QString& html) {
    res.set_content(utf8(html), kHtml);
}

std::optional<int64_t> number(const std::string& text) {
    if (text.empty() || text.size() > 18)
        return std::nullopt;
    std::size_t i = text[0] == '-' ? 1 : 0;
    if (i == text.size())
        return std::nullopt;
    for (std::size_t j = i; j < text.size(); ++j)
        if (text[j] < '0' || text[j] > '9')
            return std::nullopt;
    return std::stoll(text);
}

std::string cookieValue(const httplib::Request& req, const std::string& name) {
    for (std::size_t n = 0; n < req.get_header_value_count("Cookie"); ++n) {
        const std::string header = req.get_header_value("Cookie", n);
        std::size_t start = 0;
        while (start < header.size()) {
            std::size_t end = header.find(';', start);
            if (end == std::string::npos)
                end = header.size();
            std::string pair = header.substr(start, end - start);
            const std::size_t first = pair.find_first_not_of(' ');
            pair = first == std::string::npos ? std::string() : pair.substr(first);
            if (pair.compare(0, name.size() + 1, name + "=") == 0)
                return pair.substr(name.size() + 1);
            start = end + 1;
        }
    }
    return {};
}

std::string randomHex() {
    static std::mutex mutex;
    static std::mt19937_64 random{std::random_device{}()};
    std::lock_guard lock(mutex);
    char buf[40];
    std::snprintf(buf, sizeof buf, "%016llx%016llx", static_cast<unsigned long long>(random()),
                  static_cast<unsigned long long>(random()));
    return buf;
}

} // namespace

ReferenceServer::ReferenceServer(ServiceStore& store, const QString& dataDir, const QString& newestVersion,
                                 const QString& tlsCert, const QString& tlsKey)
    : store_(store), speech_(dataDir + QStringLiteral("/speech")),
      scheme_(tlsCert.isEmpty() ? "http" : "https"), newestVersion_(newestVersion) {
    if (tlsCert.isEmpty())
        server_ = std::make_unique<httplib::Server>();
    else
        server_ = std::make_unique<httplib::SSLServer>(tlsCert.toLocal8Bit().constData(),
                                                       tlsKey.toLocal8Bit().constData());
    server_->new_task_queue = [] { return new httplib::ThreadPool(48); };
    server_->set_keep_alive_max_count(100000);
    server_->set_tcp_nodelay(true); // headers and body go out in separate writes
    server_->set_payload_max_length(16u * 1024u * 1024u);
    addControlRoutes();
    addRoutes();
}

ReferenceServer::~ReferenceServer() = default;

int ReferenceServer::Bind(int port) {
    port_ = port == 0 ? server_->bind_to_any_port("127.0.0.1")
                      : (server_->bind_to_port("127.0.0.1", port) ? port : -1);
    return port_;
}

bool ReferenceServer::LoadUpdateKey(const QString& path) {
    return signer_.Load(path);
}

bool ReferenceServer::Run() {
    return server_->listen_after_bind();
}

void ReferenceServer::Stop() {
    faults_.Stop();
    server_->stop();
}

void ReferenceServer::record(const httplib::Request& req) {
    RequestLog::Entry e;
    e.method = req.method;
    e.target = req.target;
    for (const auto& [name, value] : req.headers) {
        // Addresses the server adds itself are not part of what was sent.
        if (name != "REMOTE_ADDR" && name != "REMOTE_PORT" && name != "LOCAL_ADDR" && name != "LOCAL_PORT")
            e.headers.emplace_back(name, value);
    }
    e.body = req.body;
    requests_.Add(std::move(e));
}

void ReferenceServer::route(Verb verb, const std::string& pattern, Access access, Handler handler) {
    auto wrapped = [this, access, handler = std::move(handler)](const httplib::Request& req,
                                                                httplib::Response& res) {
        serve(req, res, access, handler);
    };
    if (verb == Verb::Get)
        server_->Get(pattern, wrapped);
    else
        server_->Post(pattern, wrapped);
}

void ReferenceServer::serve(const httplib::Request& req, httplib::Response& res, Access access,
                            const Handler& handler) {
    record(req);
    const std::optional<FaultTable::Fault> fault = faults_.Take(req.path);
    if (fault && fault->delayMs > 0 && !faults_.Sleep(fault->delayMs)) {
        res.status = 503;
        return;
    }
    if (fault && fault->drop) {
        FaultAnswer::DropConnection(req);
        res.status = 500;
        return;
    }
    if (fault && fault->status) {
        res.status = fault->status;
        answerText(res, "fault");
        if (fault->location)
            res.set_header("Location", *fault->location);
    } else if (access == Access::Credentials && req.get_header_value("Authorization") != kAuthorization) {
        res.status = 401;
        res.set_header("WWW-Authenticate", "Basic realm=\"Lexicarta\"");
        answerText(res, "unauthorized");
    } else {
        handler(req, res);
    }
    if (fault)
        FaultAnswer::ApplyToBody(*fault, res);
}

std::optional<ServiceStore::User> ReferenceServer::sessionUser(const httplib::Request& req) {
    const std::string sid = cookieValue(req, kSessionCookie);
    if (sid.empty())
        return std::nullopt;
    int64_t user = 0;
    {
        std::lock_guard lock(mutex_);
        const auto it = sessions_.find(sid);
        if (it == sessions_.end())
            return std::nullopt;
        user = it->second;
    }
    return store_.UserById(user);
}

std::optional<ServiceStore::User> ReferenceServer::signedInUser(const httplib::Request& req,
                                                                httplib::Response& res) {
    auto user = sessionUser(req);
    if (!user) {
        res.status = 403;
        answerText(res, "not signed in");
    }
    return user;
}

std::string ReferenceServer::newSession(int64_t user, httplib::Response& res) {
    const std::string sid = randomHex();
    {
        std::lock_guard lock(mutex_);
        sessions_[sid] = user;
    }
    res.set_header("Set-Cookie", std::string(kSessionCookie) + "=" + sid + "; Path=/; HttpOnly");
    return sid;
}

int64_t ReferenceServer::startBook(const ServiceStore::User& user) {
    if (user.lastBook != 0 && store_.Book(user.id, user.lastBook))
        return user.lastBook;
    const auto books = store_.Books(user.id);
    return books.empty() ? 0 : books.front().id;
}

std::string ReferenceServer::baseUrl(const httplib::Request& req) const {
    std::string host = req.get_header_value("Host");
    if (host.empty() || host.find_first_of("/\\\"<> ") != std::string::npos)
        host = "127.0.0.1:" + std::to_string(port_);
    return scheme_ + "://" + host;
}

QString ReferenceServer::logDate() {
    std::lock_guard lock(mutex_);
    return fixedLogDate_.isEmpty() ? QDate::currentDate().toString(Qt::ISODate) : fixedLogDate_;
}

void ReferenceServer::addRoutes() {
    const auto bind = [this](void (ReferenceServer::*member)(const httplib::Request&, httplib::Response&)) {
        return [this, member](const httplib::Request& req, httplib::Response& res) {
            (this->*member)(req, res);
        };
    };
    route(Verb::Post, "/application/login", Access::Credentials, bind(&ReferenceServer::login));
    route(Verb::Post, "/application/auto_login", Access::Credentials, bind(&ReferenceServer::autoLogin));
    route(Verb::Post, "/application/library", Access::Credentials, bind(&ReferenceServer::library));
    route(Verb::Get, R"(/application/book/(-?\d+))", Access::Credentials, bind(&ReferenceServer::book));
    route(Verb::Get, R"(/application/complete/(\d+)/book_id:(\d+))", Access::Credentials,
          bind(&ReferenceServer::complete));
    route(Verb::Get, R"(/application/clear_complete/(\d+))", Access::Credentials,
          bind(&ReferenceServer::clearComplete));
    route(Verb::Post, "/application/update", Access::Credentials, bind(&ReferenceServer::update));
    route(Verb::Get, R"(/application/installer/([A-Za-z0-9._-]+))", Access::Credentials,
          bind(&ReferenceServer::installer));
    route(Verb::Post, "/application/get_token", Access::Open, bind(&ReferenceServer::getToken));
    route(Verb::Post, "/application/save_learning_log", Access::Open,
          bind(&ReferenceServer::saveLearningLog));
    route(Verb::Get, R"(/application/auth_token/([^/]*))", Access::Open, bind(&ReferenceServer::authToken));

    route(Verb::Get, R"(/application/plugin/speech/(.+))", Access::Open,
          [this](const httplib::Request& req, httplib::Response& res) {
              const QByteArray wav = speech_.Wav(fromStd(req.matches[1]));
              if (wav.isEmpty()) {
                  res.status = 404;
                  answerText(res, "no speech");
                  return;
              }
              res.set_content(wav.constData(), std::size_t(wav.size()), "audio/wav");
          });
    route(Verb::Get, R"(/application/plugin/picture_url/(\d+))", Access::Open,
          [this](const httplib::Request& req, httplib::Response& res) {
              const QString word = fromStd(req.get_param_value("word")).trimmed();
              answerText(
                  res,
                  baseUrl(req) + "/application/plugin/picture/" +
                      QUrl::toPercentEncoding(word.isEmpty() ? QStringLiteral("?") : word).toStdString() +
                      ".svg");
          });
    route(Verb::Get, R"(/application/plugin/picture/(.+)\.svg)", Access::Open,
          [](const httplib::Request& req, httplib::Response& res) {
              const QByteArray svg = PictureMaker::Svg(fromStd(req.matches[1]));
              res.set_content(svg.constData(), std::size_t(svg.size()), "image/svg+xml");
          });

    const auto page = [](QString (*make)()) {
        return [make](const httplib::Request&, httplib::Response& res) { answerHtml(res, make()); };
    };
    route(Verb::Get, "/helpdesk/help_desktop", Access::Open, page(&WebPages::Help));
    route(Verb::Get, "/member/register", Access::Open, page(&WebPages::Register));
    route(Verb::Get, "/member/find_id_pw", Access::Open, page(&WebPages::FindIdPassword));
    route(Verb::Get, "/", Access::Open, page(&WebPages::Help));
    route(Verb::Get, R"(/(books|books/view/\d+|library|forums))", Access::Open,
          bind(&ReferenceServer::webPage));

    // Everything else: recorded, and not found.
    const auto missing = [](const httplib::Request&, httplib::Response& res) {
        res.status = 404;
        answerText(res, "not found");
    };
    route(Verb::Get, ".*", Access::Open, missing);
    route(Verb::Post, ".*", Access::Open, missing);
}

void ReferenceServer::login(const httplib::Request& req, httplib::Response& res) {
    auto form = FormCodec::ParseForm(req.body);
    const QString name = FormCodec::FromFormBytes(form["data[User][user]"]);
    const QString password = FormCodec::FromFormBytes(form["data[User][password]"]);
    const std::optional<ServiceStore::User> user = store_.SignIn(name, password);
    if (!user) {
        answerText(res, "error");
        return;
    }
    newSession(user->id, res);
    std::string answer = "ok;";
    answer += std::to_string(startBook(*user));
    if (form["data[User][auto]"] == "1") {
        answer += ';';
        answer += utf8(store_.IssueToken(user->id));
    }
    answerText(res, answer);
}

void ReferenceServer::autoLogin(const httplib::Request& req, httplib::Response& res) {
    auto form = FormCodec::ParseForm(req.body);
    const QByteArray idBytes = FormCodec::Base64Decode(QByteArray::fromStdString(form["data[Auto][token1]"]));
    const QString name = FormCodec::FromCp949(idBytes);
    const QString token = FormCodec::FromCp949(QByteArray::fromStdString(form["data[Auto][token2]"]));
    const std::optional<ServiceStore::User> user = store_.UserByName(name);
    if (name.isEmpty() || !user || token.isEmpty() || !store_.CheckToken(user->id, token)) {
        answerText(res, "error");
        return;
    }
    newSession(user->id, res);
    std::string answer = "ok;";
    answer += std::to_string(startBook(*user));
    answerText(res, answer);
}

void ReferenceServer::library(const httplib::Request& req, httplib::Response& res) {
    const auto user = signedInUser(req, res);
    if (!user)
        return;
    QJsonArray list;
    for (const auto& book : store_.Books(user->id))
        list.append(QJsonArray{qint64(book.id), book.title});
    list.append(0); // the terminator, never read
    res.set_content(QJsonDocument(list).toJson(QJsonDocument::Compact).toStdString(), "application/json");
}

void ReferenceServer::book(const httplib::Request& req, httplib::Response& res) {
    const auto user = signedInUser(req, res);
    if (!user)
        return;
    const std::optional<int64_t> id = number(req.matches[1]);
    const auto info = id ? store_.Book(user->id, *id) : std::nullopt;
    if (!info) {
        answerText(res, ""); // no such book: the empty answer
        return;
    }
    store_.SetLastBook(user->id, info->id);
    const QString base = QString::fromStdString(baseUrl(req));
    const auto plugin = [&](const QString& json) -> QJsonValue {
        if (json.isEmpty())
            return QJsonValue::Null;
        QString text = json;
        text.replace(QStringLiteral("{base}"), base);
        const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
        return doc.isObject() ? QJsonValue(doc.object()) : QJsonValue(QJsonValue::Null);
    };
    QJsonArray cards;
    for (const auto& w : store_.Words(user->id, info->id))
        cards.append(QJsonArray{w.name, w.mean, w.example, qint64(w.id), w.complete ? 1 : 0});
    cards.append(0); // the terminator, never read
    QJsonObject doc;
    doc.insert(QStringLiteral("title"), info->title);
    doc.insert(QStringLiteral("sound_plugin"), plugin(info->sound));
    doc.insert(QStringLiteral("image_plugin"), plugin(info->image));
    doc.insert(QStringLiteral("style_plugin"), plugin(info->style));
    doc.insert(QStringLiteral("vocabularies"), cards);
    res.set_content(QJsonDocument(doc).toJson(QJsonDocument::Compact).toStdString(), "application/json");
}

void ReferenceServer::complete(const httplib::Request& req, httplib::Response& res) {
    const auto user = sessionUser(req);
    const auto word = number(req.matches[1]);
    const auto bookId = number(req.matches[2]);
    answerText(res, user && word && bookId && store_.Mark(user->id, *word, *bookId) ? "ok" : "error");
}

void ReferenceServer::clearComplete(const httplib::Request& req, httplib::Response& res) {
    const auto user = sessionUser(req);
    const auto bookId = number(req.matches[1]);
    answerText(res, user && bookId && store_.ClearMarks(user->id, *bookId) ? "ok" : "error");
}

void ReferenceServer::update(const httplib::Request& req, httplib::Response& res) {
    QString version;
    {
        std::lock_guard lock(mutex_);
        version = newestVersion_;
    }
    QString safe = version;
    safe.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9.]")), QStringLiteral("_"));
    answerText(res, utf8(version) + ";" + baseUrl(req) + "/application/installer/lexicarta-desktop-" +
                        utf8(safe) + "-setup.run");
}

void ReferenceServer::installer(const httplib::Request& req, httplib::Response& res) {
    std::string name = req.matches[1];
    const std::string sigSuffix = ".minisig";
    const bool signature = name.size() > sigSuffix.size() &&
                           name.compare(name.size() - sigSuffix.size(), sigSuffix.size(), sigSuffix) == 0;
    if (signature)
        name.resize(name.size() - sigSuffix.size());
    if (name.rfind("lexicarta-desktop-", 0) != 0 || (signature && !signer_.IsLoaded())) {
        res.status = 404;
        answerText(res, "not found");
        return;
    }
    // A stand-in installer: it installs nothing and says so (unless a test gave other bytes).
    std::string script;
    {
        std::lock_guard lock(mutex_);
        if (installerBody_)
            script = *installerBody_;
    }
    if (script.empty())
        script = "#!/bin/sh\n"
                 "# Lexicarta Desktop installer stand-in from the development service.\n"
                 "echo \"" +
                 name + ": nothing to install (arguments: $*)\"\nexit 0\n";
    if (signature) {
        const QByteArray sig = signer_.Sign(QByteArray::fromStdString(script), fromStd(name));
        res.set_content(sig.constData(), std::size_t(sig.size()), kText);
        return;
    }
    res.set_content(script, "application/octet-stream");
}

void ReferenceServer::getToken(const httplib::Request& req, httplib::Response& res) {
    const auto user = signedInUser(req, res);
    if (!user)
        return;
    answerText(res, utf8(store_.IssueWebToken(user->id)));
}

void ReferenceServer::saveLearningLog(const httplib::Request& req, httplib::Response& res) {
    const auto user = signedInUser(req, res);
    if (!user)
        return;
    auto form = FormCodec::ParseForm(req.body);
    const std::string date = form["LearningLogDate"];
    if (!date.empty()) {
        std::vector<int64_t> ids;
        const QString content = fromStd(form["LearningLogContent"]);
        for (const QString& part : content.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            bool ok = false;
            const uint id = part.toUInt(&ok);
            if (ok)
                ids.push_back(int64_t(id));
        }
        store_.AddLearningLog(user->id, fromStd(date), ids);
    }
    answerText(res, utf8(logDate()));
}

void ReferenceServer::authToken(const httplib::Request& req, httplib::Response& res) {
    const auto user = store_.TakeWebToken(fromStd(req.matches[1]));
    if (!user) {
        answerHtml(res, WebPages::SignedOut());
        return;
    }
    newSession(*user, res);
    // Only the service's own pages are destinations.
    static const std::regex pages(R"(/(books|books/view/\d+|library|forums))");
    const std::string to = req.get_param_value("to");
    res.set_redirect(std::regex_match(to, pages) ? to : "/books");
}

void ReferenceServer::webPage(const httplib::Request& req, httplib::Response& res) {
    const auto user = sessionUser(req);
    if (!user) {
        answerHtml(res, WebPages::SignedOut());
        return;
    }
    const std::string what = req.matches[1];
    if (what == "books")
        answerHtml(res, WebPages::Books(store_, *user));
    else if (what == "library")
        answerHtml(res, WebPages::Library(store_, *user));
    else if (what == "forums")
        answerHtml(res, WebPages::Forums(*user));
    else
        answerHtml(res,
                   WebPages::BookView(store_, *user,
                                      number(what.substr(std::string("books/view/").size())).value_or(0)));
}

void ReferenceServer::addControlRoutes() {
    server_->Get("/_control/ping",
                 [](const httplib::Request&, httplib::Response& res) { answerText(res, "pong"); });
    server_->Post("/_control/fault", [this](const httplib::Request& req, httplib::Response& res) {
        auto form = FormCodec::ParseForm(req.body);
        FaultTable::Fault f;
        f.path = form["path"];
        if (f.path.empty()) {
            res.status = 400;
            answerText(res, "path missing");
            return;
        }
        f.status = std::atoi(form["status"].c_str());
        f.delayMs = std::atoi(form["delay_ms"].c_str());
        f.drop = form["drop"] == "1";
        f.truncate = form["truncate"] == "1";
        f.zeroAt = form.count("zero_at") ? std::atol(form["zero_at"].c_str()) : -1;
        f.pad1024 = form["pad_1024"] == "1";
        f.padTo = form.count("pad_to") ? std::atol(form["pad_to"].c_str()) : -1;
        if (form.count("body"))
            f.body = form["body"];
        if (form.count("location"))
            f.location = form["location"];
        f.times = form.count("times") ? std::atoi(form["times"].c_str()) : -1;
        faults_.Set(f);
        answerText(res, "ok");
    });
    server_->Post("/_control/clear_faults", [this](const httplib::Request&, httplib::Response& res) {
        faults_.Clear();
        answerText(res, "ok");
    });
    server_->Get("/_control/requests", [this](const httplib::Request&, httplib::Response& res) {
        res.set_content(requests_.ToJson().toStdString(), "application/json");
    });
    server_->Post("/_control/clear_requests", [this](const httplib::Request&, httplib::Response& res) {
        requests_.Clear();
        answerText(res, "ok");
    });
    server_->Post("/_control/newest_version", [this](const httplib::Request& req, httplib::Response& res) {
        auto form = FormCodec::ParseForm(req.body);
        std::lock_guard lock(mutex_);
        newestVersion_ = fromStd(form["version"]);
        answerText(res, "ok");
    });
    server_->Post("/_control/installer", [this](const httplib::Request& req, httplib::Response& res) {
        auto form = FormCodec::ParseForm(req.body);
        std::lock_guard lock(mutex_);
        installerBody_ = form["body"];
        answerText(res, "ok");
    });
    server_->Post("/_control/log_date", [this](const httplib::Request& req, httplib::Response& res) {
        auto form = FormCodec::ParseForm(req.body);
        std::lock_guard lock(mutex_);
        fixedLogDate_ = fromStd(form["date"]);
        answerText(res, "ok");
    });
    server_->Get("/_control/marks", [this](const httplib::Request& req, httplib::Response& res) {
        const auto user = store_.UserByName(fromStd(req.get_param_value("user")));
        QJsonArray ids;
        if (user)
            for (int64_t id : store_.Marks(user->id))
                ids.append(qint64(id));
        res.set_content(QJsonDocument(ids).toJson(QJsonDocument::Compact).toStdString(), "application/json");
    });
    server_->Get("/_control/learning_log", [this](const httplib::Request& req, httplib::Response& res) {
        const auto user = store_.UserByName(fromStd(req.get_param_value("user")));
        QJsonObject log;
        if (user) {
            for (const auto& [date, words] : store_.LearningLog(user->id)) {
                QJsonArray ids;
                for (int64_t id : words)
                    ids.append(qint64(id));
                log.insert(date, ids);
            }
        }
        res.set_content(QJsonDocument(log).toJson(QJsonDocument::Compact).toStdString(), "application/json");
    });
}
