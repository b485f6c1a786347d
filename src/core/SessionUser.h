#pragma once
// Who works in the program: the login name of the user logged in and the
// company they work for (its code in EMPRESAS and its trade name). The login
// window fills it and a logoff empties it. Screens read it through their
// session (framework::Session::user()); the error report and the event log,
// which run below the screens, read it here. The status bar only shows it.

#include <QString>

namespace core {

struct SessionUser {
    QString login;        // as typed at the login
    QString company;      // EMPRESAS.ID
    QString companyName;  // NOME_FANTASIA

    bool loggedIn() const { return !login.isEmpty(); }
    void clear() { *this = SessionUser(); }
};

// The program's user (nobody before the login and after a logoff).
SessionUser& sessionUser();

}  // namespace core
