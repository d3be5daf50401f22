"""The extension's UNO components: the start-up job and the vnd.lumora: protocol handler."""

import unohelper
from com.sun.star.frame import XDispatch, XDispatchProvider
from com.sun.star.lang import XInitialization, XServiceInfo
from com.sun.star.task import XJob

from lumora_impress.addin import Addin
from lumora_impress.routes import PROTOCOL

JOB_NAME = "org.lumora.impress.StartJob"
HANDLER_NAME = "org.lumora.impress.ProtocolHandler"


class StartJob(unohelper.Base, XJob, XServiceInfo):
    """Runs when LibreOffice starts: serves the link."""

    def __init__(self, ctx):
        self.ctx = ctx

    def execute(self, args):
        Addin.get(self.ctx)
        return None

    def getImplementationName(self):
        return JOB_NAME

    def supportsService(self, name):
        return name == "com.sun.star.task.Job"

    def getSupportedServiceNames(self):
        return ("com.sun.star.task.Job",)


class ProtocolHandler(unohelper.Base, XDispatchProvider, XDispatch, XInitialization, XServiceInfo):
    """The toolbar's and menu's commands, "vnd.lumora:<route>"."""

    def __init__(self, ctx):
        self.ctx = ctx
        self.frame = None

    def initialize(self, args):
        if args:
            self.frame = args[0]

    def queryDispatch(self, url, target, flags):
        return self if url.Protocol == PROTOCOL else None

    def queryDispatches(self, requests):
        return tuple(self.queryDispatch(r.FeatureURL, r.FrameName, r.SearchFlags) for r in requests)

    def dispatch(self, url, args):
        Addin.get(self.ctx).command(url.Path)

    def addStatusListener(self, listener, url):
        Addin.get(self.ctx).add_status(listener, url, self)

    def removeStatusListener(self, listener, url):
        Addin.get(self.ctx).remove_status(listener, url)

    def getImplementationName(self):
        return HANDLER_NAME

    def supportsService(self, name):
        return name == "com.sun.star.frame.ProtocolHandler"

    def getSupportedServiceNames(self):
        return ("com.sun.star.frame.ProtocolHandler",)


g_ImplementationHelper = unohelper.ImplementationHelper()
g_ImplementationHelper.addImplementation(StartJob, JOB_NAME, ("com.sun.star.task.Job",))
g_ImplementationHelper.addImplementation(ProtocolHandler, HANDLER_NAME, ("com.sun.star.frame.ProtocolHandler",))
