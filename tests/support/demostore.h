#pragma once

// A fresh demo store on the test engine (see testengine.h): an SQLite file in a temporary
// folder, removed with the object, or a PostgreSQL database.

#include "appserver/store/store.h"
#include "testengine.h"

#include <filesystem>
#include <random>
#include <string>

namespace varnel::test {

class DemoStore {
public:
    explicit DemoStore(std::size_t parts = 2000) {
        std::random_device seed;
        m_folder = std::filesystem::temp_directory_path() /
                   ("varnel-test-" + std::to_string(seed()) + std::to_string(seed()));
        std::filesystem::create_directories(m_folder);
        m_path = makeDemoStore((m_folder / "demo.db").string(), parts);
    }
    ~DemoStore() {
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }
    DemoStore(const DemoStore &) = delete;
    DemoStore &operator=(const DemoStore &) = delete;

    // The file's path, or the PostgreSQL database's location.
    const std::string &path() const { return m_path; }

private:
    std::filesystem::path m_folder;
    std::string m_path;
};

} // namespace varnel::test
