// The data-agent interface set that the program file exports. The program only declares and
// exports these classes; nothing in the suite creates or calls them. The operations after the
// destructor are placeholders that keep each interface's slot count.
#pragma once

namespace mvdbagent {
// Sets the pattern that the other interfaces repeat: four special members defined in the source
// file, then pure virtual operations. A derived class must override all twenty before it can be
// instantiated. Virtual table positions follow declaration order, so inserting, removing or
// reordering an operation shifts the ones after it and breaks callers built against the old
// layout.
class IDBAgent {
 public:
  // Runs only as part of constructing a derived object, because the class is abstract.
  IDBAgent();
  IDBAgent(const IDBAgent& other);
  // Virtual, so that deleting through an IDBAgent pointer also runs the derived destructor. Being
  // declared first, it comes before the operations in the virtual table.
  virtual ~IDBAgent();
  // Not virtual: assigning through two IDBAgent references calls this one and leaves the derived
  // parts unchanged.
  IDBAgent& operator=(const IDBAgent& other);
  // The name carries only the position, so a call through an interface pointer reaches whatever
  // the derived class put in this place.
  virtual void Operation01() = 0;
  virtual void Operation02() = 0;
  virtual void Operation03() = 0;
  virtual void Operation04() = 0;
  virtual void Operation05() = 0;
  virtual void Operation06() = 0;
  virtual void Operation07() = 0;
  virtual void Operation08() = 0;
  virtual void Operation09() = 0;
  virtual void Operation10() = 0;
  virtual void Operation11() = 0;
  virtual void Operation12() = 0;
  virtual void Operation13() = 0;
  virtual void Operation14() = 0;
  virtual void Operation15() = 0;
  virtual void Operation16() = 0;
  virtual void Operation17() = 0;
  virtual void Operation18() = 0;
  virtual void Operation19() = 0;
  virtual void Operation20() = 0;
};

// A single operation follows the destructor, and it alone makes the class abstract.
class ISysSettings {
 public:
  ISysSettings();
  ISysSettings(const ISysSettings& other);
  virtual ~ISysSettings();
  ISysSettings& operator=(const ISysSettings& other);
  virtual void Operation01() = 0;
};

// Thirteen operations. The interfaces share no base class, so a pointer to one does not convert to
// another, and Operation01 here is unrelated to Operation01 elsewhere.
class IUsr {
 public:
  IUsr();
  IUsr(const IUsr& other);
  virtual ~IUsr();
  IUsr& operator=(const IUsr& other);
  virtual void Operation01() = 0;
  virtual void Operation02() = 0;
  virtual void Operation03() = 0;
  virtual void Operation04() = 0;
  virtual void Operation05() = 0;
  virtual void Operation06() = 0;
  virtual void Operation07() = 0;
  virtual void Operation08() = 0;
  virtual void Operation09() = 0;
  virtual void Operation10() = 0;
  virtual void Operation11() = 0;
  virtual void Operation12() = 0;
  virtual void Operation13() = 0;
};

// The longest table of the set, with thirty-eight operations. The two-digit numbers run without
// gaps, which makes a lost or doubled entry easy to spot.
class IUsrSettings {
 public:
  IUsrSettings();
  IUsrSettings(const IUsrSettings& other);
  virtual ~IUsrSettings();
  IUsrSettings& operator=(const IUsrSettings& other);
  virtual void Operation01() = 0;
  virtual void Operation02() = 0;
  virtual void Operation03() = 0;
  virtual void Operation04() = 0;
  virtual void Operation05() = 0;
  virtual void Operation06() = 0;
  virtual void Operation07() = 0;
  virtual void Operation08() = 0;
  virtual void Operation09() = 0;
  virtual void Operation10() = 0;
  virtual void Operation11() = 0;
  virtual void Operation12() = 0;
  virtual void Operation13() = 0;
  virtual void Operation14() = 0;
  virtual void Operation15() = 0;
  virtual void Operation16() = 0;
  virtual void Operation17() = 0;
  virtual void Operation18() = 0;
  virtual void Operation19() = 0;
  virtual void Operation20() = 0;
  virtual void Operation21() = 0;
  virtual void Operation22() = 0;
  virtual void Operation23() = 0;
  virtual void Operation24() = 0;
  virtual void Operation25() = 0;
  virtual void Operation26() = 0;
  virtual void Operation27() = 0;
  virtual void Operation28() = 0;
  virtual void Operation29() = 0;
  virtual void Operation30() = 0;
  virtual void Operation31() = 0;
  virtual void Operation32() = 0;
  virtual void Operation33() = 0;
  virtual void Operation34() = 0;
  virtual void Operation35() = 0;
  virtual void Operation36() = 0;
  virtual void Operation37() = 0;
  // The end of the table: an operation added after this one leaves the earlier positions alone,
  // but existing derived classes become abstract until they override it.
  virtual void Operation38() = 0;
};

// Four operations. The header gives them no meaning, so callers and implementers must agree on one
// by position.
class ISessionHist {
 public:
  ISessionHist();
  ISessionHist(const ISessionHist& other);
  virtual ~ISessionHist();
  ISessionHist& operator=(const ISessionHist& other);
  virtual void Operation01() = 0;
  virtual void Operation02() = 0;
  virtual void Operation03() = 0;
  virtual void Operation04() = 0;
};

// Six operations, all without parameters or results; changing a signature here also stops existing
// overrides from matching.
class IFeatureHot {
 public:
  IFeatureHot();
  IFeatureHot(const IFeatureHot& other);
  virtual ~IFeatureHot();
  IFeatureHot& operator=(const IFeatureHot& other);
  virtual void Operation01() = 0;
  virtual void Operation02() = 0;
  virtual void Operation03() = 0;
  virtual void Operation04() = 0;
  virtual void Operation05() = 0;
  virtual void Operation06() = 0;
};

// Sixteen operations. Adding a data member here would call for changes to the copy constructor and
// assignment, which ignore their source.
class IUserIcon {
 public:
  IUserIcon();
  IUserIcon(const IUserIcon& other);
  virtual ~IUserIcon();
  IUserIcon& operator=(const IUserIcon& other);
  virtual void Operation01() = 0;
  virtual void Operation02() = 0;
  virtual void Operation03() = 0;
  virtual void Operation04() = 0;
  virtual void Operation05() = 0;
  virtual void Operation06() = 0;
  virtual void Operation07() = 0;
  virtual void Operation08() = 0;
  virtual void Operation09() = 0;
  virtual void Operation10() = 0;
  virtual void Operation11() = 0;
  virtual void Operation12() = 0;
  virtual void Operation13() = 0;
  virtual void Operation14() = 0;
  virtual void Operation15() = 0;
  virtual void Operation16() = 0;
};

// Nineteen operations, one fewer than IDBAgent, so the two tables are not interchangeable.
class IMsgMgr {
 public:
  IMsgMgr();
  IMsgMgr(const IMsgMgr& other);
  virtual ~IMsgMgr();
  IMsgMgr& operator=(const IMsgMgr& other);
  virtual void Operation01() = 0;
  virtual void Operation02() = 0;
  virtual void Operation03() = 0;
  virtual void Operation04() = 0;
  virtual void Operation05() = 0;
  virtual void Operation06() = 0;
  virtual void Operation07() = 0;
  virtual void Operation08() = 0;
  virtual void Operation09() = 0;
  virtual void Operation10() = 0;
  virtual void Operation11() = 0;
  virtual void Operation12() = 0;
  virtual void Operation13() = 0;
  virtual void Operation14() = 0;
  virtual void Operation15() = 0;
  virtual void Operation16() = 0;
  virtual void Operation17() = 0;
  virtual void Operation18() = 0;
  virtual void Operation19() = 0;
};

// Five operations, the same shape as IServerInfo but a distinct type. A class deriving from both
// has one Operation01 that overrides both bases, because the signatures are equal.
class IServerGroup {
 public:
  IServerGroup();
  IServerGroup(const IServerGroup& other);
  virtual ~IServerGroup();
  IServerGroup& operator=(const IServerGroup& other);
  virtual void Operation01() = 0;
  virtual void Operation02() = 0;
  virtual void Operation03() = 0;
  virtual void Operation04() = 0;
  virtual void Operation05() = 0;
};

// Kept separate from IServerGroup despite the equal count, so that either table can grow without
// moving the other.
class IServerInfo {
 public:
  IServerInfo();
  IServerInfo(const IServerInfo& other);
  virtual ~IServerInfo();
  IServerInfo& operator=(const IServerInfo& other);
  virtual void Operation01() = 0;
  virtual void Operation02() = 0;
  virtual void Operation03() = 0;
  virtual void Operation04() = 0;
  virtual void Operation05() = 0;
};

// Three operations; the same rules on order and overriding apply.
class IResMo {
 public:
  IResMo();
  IResMo(const IResMo& other);
  virtual ~IResMo();
  IResMo& operator=(const IResMo& other);
  virtual void Operation01() = 0;
  virtual void Operation02() = 0;
  virtual void Operation03() = 0;
};

}  // namespace mvdbagent
