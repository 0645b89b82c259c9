/*
 * Defines the constructors, destructors and assignments of the exported interfaces outside the
 * header, so that each has one definition to export. Construction and copying leave nothing to set
 * up, and every assignment goes through one shared template. The operations themselves have no
 * bodies here, because they are pure virtual and belong to a derived class.
 */
#include "rdo/session_store/data_agent.h"

namespace mvdbagent {

namespace {
// The one assignment body: the interfaces hold no data.
template <typename T>
T& AssignNothing(T& self) {
  // Returning the target itself keeps chained assignments such as a = b = c working.
  return self;
}
}  // namespace

IDBAgent::IDBAgent() = default;
// The source is left unnamed because there is nothing to read from it; a derived class has to copy
// its own members.
IDBAgent::IDBAgent(const IDBAgent&) {}
// Needs a body even though the class is abstract, since the destructor of a derived class calls
// it.
IDBAgent::~IDBAgent() = default;
IDBAgent& IDBAgent::operator=(const IDBAgent&) { return AssignNothing(*this); }

ISysSettings::ISysSettings() = default;
ISysSettings::ISysSettings(const ISysSettings&) {}
ISysSettings::~ISysSettings() = default;
ISysSettings& ISysSettings::operator=(const ISysSettings&) { return AssignNothing(*this); }

IUsr::IUsr() = default;
IUsr::IUsr(const IUsr&) {}
IUsr::~IUsr() = default;
IUsr& IUsr::operator=(const IUsr&) { return AssignNothing(*this); }

IUsrSettings::IUsrSettings() = default;
IUsrSettings::IUsrSettings(const IUsrSettings&) {}
IUsrSettings::~IUsrSettings() = default;
IUsrSettings& IUsrSettings::operator=(const IUsrSettings&) { return AssignNothing(*this); }

ISessionHist::ISessionHist() = default;
ISessionHist::ISessionHist(const ISessionHist&) {}
ISessionHist::~ISessionHist() = default;
ISessionHist& ISessionHist::operator=(const ISessionHist&) { return AssignNothing(*this); }

IFeatureHot::IFeatureHot() = default;
IFeatureHot::IFeatureHot(const IFeatureHot&) {}
IFeatureHot::~IFeatureHot() = default;
IFeatureHot& IFeatureHot::operator=(const IFeatureHot&) { return AssignNothing(*this); }

IUserIcon::IUserIcon() = default;
IUserIcon::IUserIcon(const IUserIcon&) {}
IUserIcon::~IUserIcon() = default;
IUserIcon& IUserIcon::operator=(const IUserIcon&) { return AssignNothing(*this); }

IMsgMgr::IMsgMgr() = default;
IMsgMgr::IMsgMgr(const IMsgMgr&) {}
IMsgMgr::~IMsgMgr() = default;
IMsgMgr& IMsgMgr::operator=(const IMsgMgr&) { return AssignNothing(*this); }

IServerGroup::IServerGroup() = default;
IServerGroup::IServerGroup(const IServerGroup&) {}
IServerGroup::~IServerGroup() = default;
IServerGroup& IServerGroup::operator=(const IServerGroup&) { return AssignNothing(*this); }

IServerInfo::IServerInfo() = default;
IServerInfo::IServerInfo(const IServerInfo&) {}
IServerInfo::~IServerInfo() = default;
IServerInfo& IServerInfo::operator=(const IServerInfo&) { return AssignNothing(*this); }

// An interface added to the header with these four declarations needs the same set here, or code
// deriving from it fails to link.
IResMo::IResMo() = default;
IResMo::IResMo(const IResMo&) {}
IResMo::~IResMo() = default;
IResMo& IResMo::operator=(const IResMo&) { return AssignNothing(*this); }

}  // namespace mvdbagent
