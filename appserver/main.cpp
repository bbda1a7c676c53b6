// appserver: the reference application server and its demo database.

#include "allocator.h"
#include "appserver.h"
#include "appserver/store/copy.h"
#include "appserver/store/stores.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/signal_set.hpp>

#include <charconv>
#include <chrono>
#include <csignal>
#include <iostream>
#include <map>
#include <string>

namespace {

constexpr const char *kUsage = R"(usage: appserver <command> [options]

DB is the path of an SQLite store file, or a PostgreSQL database written as a
libpq URI: postgresql://user[:password]@host[:port]/database

commands:
  init-demo --db DB [--parts N] [--seed S] [--statement-customer C --statement-movements M]
      Create a fresh demo database (refuses to overwrite a file or to fill a
      PostgreSQL database that is not empty). N parts (default 50000), seed S
      (default 1); the same N and S always give the same data. Customer C (it
      must have a user, e.g. 1 or 2) gets a statement of M movements instead
      of its demo year's 40 to 80, for measuring long statements.
  copy --from PATH --to postgresql://…
      Copy an SQLite store whole into an empty PostgreSQL database, in one
      transaction, and print the rows copied per table.
  serve --db DB [--host 127.0.0.1] [--port 9090] [--web-port 8080]
        [--trusted-front ADDR[,ADDR…]] [--drain-notice MS] [--access-log FILE]
        [--metrics-from ADDR[,ADDR…]]
      Serve the server methods on --port and the web site on --web-port until
      SIGINT or SIGTERM. On SIGTERM it drains: /health/ready answers 404
      (draining) at once, calls are still served for --drain-notice ms
      (default 3000) while the front takes the server out, then it stops
      accepting calls and gives those in flight up to 20 s before it exits.
      SIGINT stops at once.
      One line per call goes to the access log, FILE or standard error (time,
      caller's address, user, method, path, status, bytes, duration).
      Connections from a trusted front (a load balancer) may
      name the caller's address in a PROXY protocol v2 header or in
      X-Forwarded-For; from anyone else the connection's own address counts.
      GET /metrics on the web port answers the server's metrics in Prometheus'
      text format to the callers --metrics-from lists (their real addresses,
      as above), and 404 to anyone else; without the option, to nobody.
  register-workstation --db DB --computer-id ID --user NAME [--unless-registered]
      Register a workstation's computer ID for a user (replaces an earlier one,
      or, with --unless-registered, keeps it).
  register-workstation --db DB --list-users
      List the users a workstation can be registered for.
  set-user --db DB --user NAME [--password TEXT] [--active 0|1]
      Give a user a new password (kept only as a hash) or make it active or
      inactive; either ends the user's sessions at once.
  --help
      Show this text.
)";

struct Arguments {
    std::string command;
    std::map<std::string, std::string> options;
    std::map<std::string, bool> flags;
};

[[noreturn]] void usageError(const std::string &message) {
    std::cerr << "appserver: " << message << "\n\n" << kUsage;
    std::exit(2);
}

Arguments parse(int argc, char **argv, const std::map<std::string, bool> &known) {
    Arguments args;
    args.command = argv[1];
    for (int i = 2; i < argc; ++i) {
        const std::string name = argv[i];
        const auto option = known.find(name);
        if (option == known.end())
            usageError("unknown option " + name + " for " + args.command);
        if (!option->second) {
            args.flags[name] = true;
            continue;
        }
        if (i + 1 >= argc)
            usageError(name + " needs a value");
        args.options[name] = argv[++i];
    }
    return args;
}

template <class T> T number(const Arguments &args, const std::string &name, T fallback) {
    const auto found = args.options.find(name);
    if (found == args.options.end())
        return fallback;
    T value{};
    const std::string &text = found->second;
    const auto [end, err] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (err != std::errc() || end != text.data() + text.size())
        usageError(name + " needs a number, got \"" + text + "\"");
    return value;
}

std::string required(const Arguments &args, const std::string &name) {
    const auto found = args.options.find(name);
    if (found == args.options.end() || found->second.empty())
        usageError(args.command + " needs " + name);
    return found->second;
}

varnel::appserver::AddressList addresses(const Arguments &args, const std::string &name) {
    const auto found = args.options.find(name);
    if (found == args.options.end())
        return {};
    try {
        return varnel::appserver::AddressList::parse(found->second);
    } catch (const std::invalid_argument &e) {
        usageError(name + ": " + e.what());
    }
}

int initDemo(const Arguments &args) {
    const std::string db = required(args, "--db");
    const auto parts = number<std::size_t>(args, "--parts", 50000);
    const auto seed = number<std::uint64_t>(args, "--seed", 1);
    varnel::store::DemoStatement statement;
    statement.customer = number<std::int32_t>(args, "--statement-customer", 0);
    statement.movements = number<std::size_t>(args, "--statement-movements", 0);
    const auto started = std::chrono::steady_clock::now();
    varnel::store::createDemoDatabase(db, parts, seed, statement);
    const auto seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::cout << "appserver: demo database "
              << (varnel::store::isPostgresLocation(db) ? "on PostgreSQL" : db) << " created with "
              << parts << " parts in " << seconds << " s\n";
    return 0;
}

int copy(const Arguments &args) {
    const auto started = std::chrono::steady_clock::now();
    const auto counts = varnel::store::copyStore(required(args, "--from"), required(args, "--to"));
    const auto seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    for (const auto &[table, rows] : counts)
        std::cout << table << '\t' << rows << '\n';
    std::cout << "appserver: store copied in " << seconds << " s\n";
    return 0;
}

int serve(const Arguments &args) {
    varnel::appserver::ServeOptions options;
    options.host = args.options.count("--host") ? args.options.at("--host") : "127.0.0.1";
    options.port = number<unsigned short>(args, "--port", 9090);
    options.webPort = number<unsigned short>(args, "--web-port", 8080);
    const auto log = args.options.find("--access-log");
    options.accessLog = log == args.options.end() ? std::string() : log->second;
    options.trustedFronts = addresses(args, "--trusted-front");
    options.metricsReaders = addresses(args, "--metrics-from");
    varnel::appserver::AppServer server(varnel::store::openStores(required(args, "--db")),
                                        options);
    server.start();
    std::cout << "appserver: server methods on " << options.host << ':' << server.port()
              << ", web site on " << options.host << ':' << server.webPort() << std::endl;

    const std::chrono::milliseconds notice(number<unsigned>(args, "--drain-notice", 3000));
    boost::asio::io_context waiter;
    boost::asio::signal_set signals(waiter, SIGINT, SIGTERM);
    int received = 0;
    signals.async_wait([&received](const boost::system::error_code &, int signal) {
        received = signal;
        std::cout << "appserver: signal " << signal
                  << (signal == SIGTERM ? ", draining" : ", stopping") << std::endl;
    });
    waiter.run();
    if (received == SIGTERM)
        server.drain(notice, std::chrono::seconds(20));
    server.stop();
    std::cout << "appserver: stopped" << std::endl;
    return 0;
}

int registerWorkstation(const Arguments &args) {
    auto stores = varnel::store::openStores(required(args, "--db"));
    auto &accounts = stores->accounts;
    if (args.flags.count("--list-users")) {
        for (const auto &user : accounts.listUsers())
            std::cout << user.name << "\tkind " << user.kind << '\t'
                      << (user.active ? "active" : "inactive") << '\t' << user.customerCode
                      << '\t' << user.customerName << '\n';
        return 0;
    }
    const std::string id = required(args, "--computer-id");
    const std::string user = required(args, "--user");
    if (args.flags.count("--unless-registered")) {
        if (const auto account = accounts.workstationAccount(id)) {
            std::cout << "appserver: workstation " << id << " is registered for "
                      << account->session.FADI << '\n';
            return 0;
        }
    }
    accounts.registerWorkstation(id, user);
    std::cout << "appserver: workstation " << id << " registered for " << user << '\n';
    return 0;
}

int setUser(const Arguments &args) {
    auto stores = varnel::store::openStores(required(args, "--db"));
    const std::string user = required(args, "--user");
    const auto password = args.options.find("--password");
    const auto active = args.options.find("--active");
    if (password == args.options.end() && active == args.options.end())
        usageError("set-user needs --password or --active");
    if (active != args.options.end() && active->second != "0" && active->second != "1")
        usageError("--active takes 0 or 1");
    if (password != args.options.end()) {
        if (password->second.empty())
            usageError("--password needs a text");
        stores->accounts.setPassword(user, password->second);
        std::cout << "appserver: new password set for " << user << '\n';
    }
    if (active != args.options.end()) {
        stores->accounts.setActive(user, active->second == "1");
        std::cout << "appserver: " << user << (active->second == "1" ? " is active" : " is inactive")
                  << '\n';
    }
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    varnel::keepLargeBlocksInHeap();
    if (argc < 2 || std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h") {
        std::cout << kUsage;
        return argc < 2 ? 2 : 0;
    }
    const std::string command = argv[1];
    try {
        if (command == "init-demo")
            return initDemo(parse(argc, argv, {{"--db", true}, {"--parts", true}, {"--seed", true},
                                               {"--statement-customer", true},
                                               {"--statement-movements", true}}));
        if (command == "copy")
            return copy(parse(argc, argv, {{"--from", true}, {"--to", true}}));
        if (command == "serve")
            return serve(parse(argc, argv, {{"--db", true}, {"--host", true}, {"--port", true},
                                            {"--web-port", true},
                                            {"--trusted-front", true},
                                            {"--drain-notice", true},
                                            {"--access-log", true},
                                            {"--metrics-from", true}}));
        if (command == "register-workstation")
            return registerWorkstation(parse(argc, argv, {{"--db", true}, {"--computer-id", true},
                                                          {"--user", true},
                                                          {"--list-users", false},
                                                          {"--unless-registered", false}}));
        if (command == "set-user")
            return setUser(parse(argc, argv, {{"--db", true}, {"--user", true},
                                              {"--password", true}, {"--active", true}}));
    } catch (const std::exception &e) {
        std::cerr << "appserver: " << e.what() << '\n';
        return 1;
    }
    usageError("unknown command " + command);
}
