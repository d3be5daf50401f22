"""The tools the toolbar and menu offer and where each one's page lives.

A command "vnd.lumora:<route>" sends the route message to the window's pages
and the show command to the host, the way the add-in opens every tool.
"""

from dataclasses import dataclass

from . import wire

PROTOCOL = "vnd.lumora:"

# Routes of the secondary window; every other route is the main window's.
SECONDARY_ROUTES = frozenset({"setting", "feedback", "about", "help"})

# The profile entry opens the account page until someone is signed in.
PROFILE_ROUTE = "5"
ACCOUNT_ROUTE = "4"


@dataclass(frozen=True)
class Tool:
    route: str
    zh: str
    en: str
    # Position in the "b" flags that hides the entry, or None.
    flag: int | None = None


TOOLS = (
    Tool("online_material", "素材库", "Material Library"),
    Tool("6", "个人空间", "Personal Space"),
    Tool("0", "配色方案", "Palettes", 0),
    Tool("1", "配色生成", "Palette Generator", 1),
    Tool("2", "随机化", "Randomizer", 2),
    Tool("3", "智能选择", "Smart Selection", 3),
    Tool("a1", "智能擦除", "Smart Erase"),
    Tool("a2", "结构查看", "Structure Viewer"),
    Tool(PROFILE_ROUTE, "账户", "Account"),
    Tool("setting", "设置", "Settings"),
    Tool("feedback", "反馈", "Feedback"),
    Tool("help", "帮助", "Help"),
    Tool("about", "关于", "About"),
)

TOOLS_BY_ROUTE = {t.route: t for t in TOOLS}

# The profile entry's label while nobody is signed in.
SIGN_IN_LABEL = {"zh": "登录", "en": "Sign In"}


def messages_for(route: str, signed_in: bool) -> tuple[str, str] | None:
    """(page message, host show command) for a tool's route; None for an unknown one."""
    if route not in TOOLS_BY_ROUTE:
        return None
    if route == PROFILE_ROUTE and not signed_in:
        route = ACCOUNT_ROUTE
    if route in SECONDARY_ROUTES:
        return wire.ROUTE_SECONDARY + route, wire.HOST_SHOW + wire.SHOW_SECONDARY
    # "a1", "a2": the whole message is the route, in whichever window reads it.
    if route.startswith(wire.ROUTE_ANY):
        return route, wire.HOST_SHOW + wire.SHOW_MAIN
    return wire.ROUTE_MAIN + route, wire.HOST_SHOW + wire.SHOW_MAIN


def label(tool: Tool, lang: str, signed_in: bool) -> str:
    if tool.route == PROFILE_ROUTE and not signed_in:
        return SIGN_IN_LABEL[lang]
    return tool.zh if lang == "zh" else tool.en


def visible(tool: Tool, flags: str) -> bool:
    """Whether the "b" flags leave the entry shown (a missing position shows it)."""
    if tool.flag is None or tool.flag >= len(flags):
        return True
    return flags[tool.flag] != "0"
