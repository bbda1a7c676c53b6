#pragma once

#include "server/transferobjects.h"

namespace varnel {

// Who the signed-in user is, from the session object's FMusteriTipi: 1 and 2 are the
// wholesaler's salespeople (2 may also reprice an order's balance), 3 and 4 are dealers'
// staff. Any other number keeps the screens as designed.
class UserKind {
public:
    constexpr explicit UserKind(int code) : m_code(code) {}
    static UserKind of(const TSonucBilgisi &session) { return UserKind(session.FMusteriTipi); }

    constexpr int code() const { return m_code; }
    constexpr bool isSalesperson() const { return m_code == 1 || m_code == 2; }
    constexpr bool isDealer() const { return m_code == 3 || m_code == 4; }
    constexpr bool mayReprice() const { return m_code == 2; }
    constexpr bool operator==(const UserKind &) const = default;

private:
    int m_code;
};

} // namespace varnel
