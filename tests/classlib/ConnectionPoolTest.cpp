// The process's pool of free connections, on connections that say whether
// they can still serve and when they are closed: a free connection is given
// out only while it can serve, and one that cannot never hides one that can
// behind it; taking for another location closes the old location's; no more
// than the pool keeps stay open.

#include "classlib/ConnectionPool.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// What the test knows of one connection.
struct Life {
    bool serves = true;
    bool closed = false;
};

class FakeConnection : public database::StoreConnection {
public:
    explicit FakeConnection(std::shared_ptr<Life> life)
        : m_life(std::move(life))
    {
    }
    ~FakeConnection() override { m_life->closed = true; }

    bool current() const override { return m_life->serves; }
    rt::Result<std::string> stamp() override { return std::string("1"); }
    bool stampIsLocal() const override { return true; }
    const std::string& where() const override { return m_where; }
    rt::Result<database::StoreMarking> marking() override { return database::StoreMarking {}; }
    rt::Result<void> mark(long) override { return {}; }
    rt::Result<std::map<std::string, database::StoredTable>> tables() override
    {
        return std::map<std::string, database::StoredTable> {};
    }
    rt::Result<void> begin() override { return {}; }
    rt::Result<void> commit() override { return {}; }
    void rollback() override { }
    rt::Result<void> beginReading() override { return {}; }
    rt::Result<void> execute(std::string_view, std::span<const std::string>) override { return {}; }
    rt::Result<database::Rows> query(std::string_view, std::span<const std::string>) override
    {
        return database::Rows {};
    }
    Kind kind() const override { return Kind::Sqlite; }

protected:
    rt::Result<void> send(const std::string&, const std::string&) override { return {}; }

private:
    std::shared_ptr<Life> m_life;
    std::string m_where = "fake";
};

struct Given {
    std::shared_ptr<Life> life = std::make_shared<Life>();
    FakeConnection* raw = nullptr;
};

Given give(database::ConnectionPool& pool, const std::string& location)
{
    Given g;
    auto connection = std::make_unique<FakeConnection>(g.life);
    g.raw = connection.get();
    pool.give(std::move(connection), location);
    return g;
}

TEST(ConnectionPool, GivesOutOnlyWhatServesAndClosesWhatNoLongerDoes)
{
    database::ConnectionPool pool(8);
    const Given older = give(pool, "a");
    const Given newer = give(pool, "a");
    // The newest went stale while free (its file replaced, its server gone).
    newer.life->serves = false;
    auto taken = pool.take("a");
    EXPECT_EQ(taken.get(), older.raw) << "a stale connection hid one that serves";
    EXPECT_TRUE(newer.life->closed);
    EXPECT_FALSE(older.life->closed);
    EXPECT_EQ(pool.freeCount(), 0u);

    // None that serves: none given out, every stale one closed.
    older.life->serves = false;
    pool.give(std::move(taken), "a");
    EXPECT_EQ(pool.take("a"), nullptr);
    EXPECT_TRUE(older.life->closed);
}

TEST(ConnectionPool, AnotherLocationClosesTheOldOnesAndAFullPoolClosesTheExtra)
{
    database::ConnectionPool pool(2);
    const Given first = give(pool, "a");
    const Given second = give(pool, "a");
    const Given third = give(pool, "a");
    EXPECT_TRUE(third.life->closed) << "kept beyond what the pool keeps";
    EXPECT_EQ(pool.freeCount(), 2u);

    EXPECT_EQ(pool.take("b"), nullptr);
    EXPECT_TRUE(first.life->closed);
    EXPECT_TRUE(second.life->closed);
    EXPECT_EQ(pool.freeCount(), 0u);
}

}
